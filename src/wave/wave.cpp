#include "wave/wave.h"

#include <cstdlib>
#include <cstring>

#include "byte_order/byte_order.h"
#include "console/console.h"
#include "file_io/file_io.h"

namespace korvane {
namespace {

// A chunk other than "data" whose end reaches 2^31 is taken to run past the
// end of the file: the walk ends there, as after a seek beyond the end. A
// "data" chunk is measured against the file's true size instead (its body
// itself must stay below 2^31 bytes), so in a file over 2 GiB the walk may
// go on past 2^31 after a large body.
constexpr std::int64_t kPositionLimit = std::int64_t{1} << 31;

// What the chunk walk found.
struct ChunkWalk {
    bool sawFormat = false;
    bool sawData = false;
    std::int64_t dataOffset = 0;  // where the body of the last "data" chunk starts
};

// Reads up to `count` bytes at the input's position and advances it.
std::size_t readBytes(InputSource* input, std::uint8_t* out, std::size_t count) {
    std::size_t got = 0;
    if (input->bytes != nullptr) {
        const std::int64_t left = input->size - input->position;
        if (left > 0) got = static_cast<std::uint64_t>(left) < count ? static_cast<std::size_t>(left) : count;
        if (got > 0) std::memcpy(out, input->bytes + input->position, got);
    } else {
        got = std::fread(out, 1, count, input->file);
    }
    input->position += static_cast<std::int64_t>(got);
    return got;
}

// Moves to an absolute position; past the end is allowed and leaves nothing
// more to read.
void moveTo(InputSource* input, std::int64_t position) {
    input->position = position;
    if (input->bytes == nullptr && seekTo(input->file, position) != 0) {
        input->position = input->size;  // nothing more will be read
        seekTo(input->file, input->size);
    }
}

// A stream that cannot seek (a pipe) is read to its end first, so that the
// walk can move about it as in a file. Returns 0, or -1 after the memory text.
int holdIfStream(InputSource* input) {
    if (input->size >= 0) return 0;
    std::size_t capacity = 0;
    std::size_t used = 0;
    for (;;) {
        if (used == capacity) {
            const std::size_t grown = capacity == 0 ? 1u << 16 : capacity * 2;
            auto* larger = static_cast<std::uint8_t*>(std::realloc(input->bytes, grown));
            if (larger == nullptr) {
                sayErr(text::kNoMemory);
                return -1;
            }
            input->bytes = larger;
            capacity = grown;
        }
        const std::size_t got = std::fread(input->bytes + used, 1, capacity - used, input->file);
        if (got == 0) break;
        used += got;
    }
    input->size = static_cast<std::int64_t>(used);
    return 0;
}

void closeInput(InputSource* input) {
    if (input->file != nullptr) std::fclose(input->file);
    std::free(input->bytes);
    *input = InputSource{};
}

int checkRiffHeader(InputSource* input) {
    std::uint8_t riff[12];
    if (readBytes(input, riff, sizeof riff) != sizeof riff) {
        sayErr(text::kHeaderReadFailed, input->position);  // the bytes the file has: fewer than 12
        return -1;
    }
    // "WAVE" is tested first: a file with neither mark lacks "WAVE".
    if (!fourccEqual(riff + 8, "WAVE")) {
        sayErr(text::kNoWave);
        return -1;
    }
    if (!fourccEqual(riff + 0, "RIFF")) {
        sayErr(text::kNotRiff);
        return -1;
    }
    return 0;
}

int acceptFormatChunk(InputSource* input, ConvRecord* record) {
    FormatBlock block;
    if (readFormatChunk(input, &block) != 0) return -1;
    record->channels = block.nChannels;
    record->bitsPerSample = block.wBitsPerSample;
    record->bytesPerSec = block.nAvgBytesPerSec;
    return 0;
}

// Checks a "data" chunk against what the file holds, without reading it: a
// declared size never sizes anything the file cannot fill.
int acceptDataChunk(const InputSource* input, std::int64_t bodyStart, std::uint32_t size) {
    if (size == 0) {
        sayErr(text::kNoMemory);  // a buffer of no bytes counts as not obtained
        return -1;
    }
    if (static_cast<std::int64_t>(size) > input->size - bodyStart) {
        sayErr(text::kReadFailed);
        return -1;
    }
    if (static_cast<std::int64_t>(size) >= kPositionLimit) {
        sayErr(text::kNoMemory);
        return -1;
    }
    return 0;
}

// Reads every chunk header from the first to the end of the file, reporting
// each chunk, taking the format from "fmt " and noting where "data" lies.
int walkChunks(InputSource* input, ConvRecord* record, ChunkWalk* walk) {
    std::uint8_t header[8];
    while (readBytes(input, header, sizeof header) == sizeof header) {
        const std::int64_t bodyStart = input->position;
        const std::uint32_t size = loadLe32(header + 4);
        const std::int64_t bodyEnd = bodyStart + size;
        // The length lines show a size as the signed 32-bit value it was
        // written as, so 2^32 - 1 shows as -1.
        if (fourccEqual(header, "fmt ")) {
            sayErr(text::kFmtLength, size);
            if (acceptFormatChunk(input, record) != 0) return -1;
            walk->sawFormat = true;
        } else if (fourccEqual(header, "data")) {
            record->dataSize = static_cast<std::int32_t>(size);
            sayErr(text::kDataLength, size);
            if (acceptDataChunk(input, bodyStart, size) != 0) return -1;
            walk->sawData = true;  // a later "data" chunk takes the place of this one
            walk->dataOffset = bodyStart;
            moveTo(input, bodyEnd);
            continue;
        } else {
            sayOut(text::kOtherLength, header[0], header[1], header[2], header[3], size);
        }
        if (bodyEnd >= kPositionLimit) break;  // as after a seek beyond the end
        moveTo(input, bodyEnd);
    }
    return 0;
}

int checkWalk(const ChunkWalk& walk) {
    if (!walk.sawFormat) {
        sayErr(text::kNoFmtChunk);
        return -1;
    }
    if (!walk.sawData) {
        sayErr(text::kNoDataChunk);
        return -1;
    }
    return 0;
}

// Hands the "data" body over to the record's sample source, together with
// whatever holds it: the open file, or the stream's bytes in memory.
void handOverDataBody(InputSource* input, const ChunkWalk& walk, ConvRecord* record) {
    SampleSource& source = record->source;
    source.offset = walk.dataOffset;
    source.size = record->dataSize;
    if (input->bytes != nullptr) {
        source.held = input->bytes;
        input->bytes = nullptr;
    } else {
        source.file = input->file;
        input->file = nullptr;
    }
}

}  // namespace

int readFormatChunk(InputSource* source, FormatBlock* block) {
    std::uint8_t b[16];
    if (readBytes(source, b, sizeof b) != sizeof b) return -1;
    block->wFormatTag      = loadLe16(b + 0);
    block->nChannels       = loadLe16(b + 2);
    block->nSamplesPerSec  = loadLe32(b + 4);
    block->nAvgBytesPerSec = loadLe32(b + 8);
    block->nBlockAlign     = loadLe16(b + 12);
    block->wBitsPerSample  = loadLe16(b + 14);

    sayOut(text::kFormatTag, block->wFormatTag);
    sayOut(text::kChannels, block->nChannels);
    sayOut(text::kSampleRate, block->nSamplesPerSec);
    sayOut(text::kBytesPerSec, block->nAvgBytesPerSec);
    sayOut(text::kBlockAlign, block->nBlockAlign);
    sayOut(text::kBitsPerSample, block->wBitsPerSample);

    if (block->wFormatTag != 1) {
        sayErr(text::kPcmOnly);
        sayErr(text::kFormatCode, block->wFormatTag);
        return -1;
    }
    if (block->wBitsPerSample != 8 && block->wBitsPerSample != 16) {
        sayErr(text::kBitsOnly);
        sayErr(text::kBitsValue, block->wBitsPerSample);
        return -1;
    }
    // Both would later be divisors: the frame size and the duration.
    if (block->nChannels == 0) {
        sayErr(text::kNoChannels);
        return -1;
    }
    if (block->nAvgBytesPerSec == 0) {
        sayErr(text::kNoByteRate);
        return -1;
    }
    return 0;
}

int readWave(const char* name, ConvRecord* record) {
    record->samples = nullptr;
    InputSource input;
    input.file = openForReading(name);
    if (input.file == nullptr) {
        sayErr(text::kInputOpenFailed, shownName(name));
        return -1;
    }
    sayOut(text::kFileName, shownName(name));
    input.size = measureSize(input.file);  // -1 for a stream that cannot seek

    ChunkWalk walk;
    int status = holdIfStream(&input);
    if (status == 0) status = checkRiffHeader(&input);
    if (status == 0) status = walkChunks(&input, record, &walk);
    if (status == 0) status = checkWalk(walk);
    if (status == 0) handOverDataBody(&input, walk, record);
    closeInput(&input);
    if (status != 0) return -1;

    // The declared size, taken as unsigned, over the byte rate.
    const double seconds = static_cast<double>(static_cast<std::uint32_t>(record->dataSize)) / record->bytesPerSec;
    sayOut(text::kDuration, seconds);
    return 0;
}

}  // namespace korvane
