#include "wave/wave.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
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

// The walk steps back at most 16 bytes (after the 16-byte format block of a
// "fmt " chunk declared shorter) and then 1 (over a byte that is not a pad
// byte): a stream keeps that many of the bytes it last delivered.
constexpr std::size_t kLookBack = 32;

// Bytes read at a time when a stream is read past a chunk it does not use.
constexpr std::size_t kSkipBytes = std::size_t{16} * 1024;

// The first size of the buffer a stream's "data" body is read into; it
// doubles as the bytes arrive, up to the declared size.
constexpr std::size_t kFirstHold = std::size_t{64} * 1024;

// The input as the walk reads it: a file, which seeks, or a stream that
// cannot seek (a pipe), read once from its start.
struct InputSource {
    std::FILE* file = nullptr;
    std::int64_t size = -1;      // the file's length; -1 for a stream
    std::int64_t position = 0;   // where the walk stands
    std::int64_t streamed = 0;   // the bytes a stream has delivered so far
    std::uint8_t recent[kLookBack] = {};  // its last ones: byte i at i % kLookBack
};

// What the chunk walk found.
struct ChunkWalk {
    bool sawFormat = false;
    bool sawData = false;
    std::int64_t dataOffset = 0;        // where the body of the last "data" chunk starts
    std::uint8_t* heldBody = nullptr;   // that body, read from a stream into memory
};

// The first 16 bytes of a "fmt " chunk body.
struct FormatBlock {
    std::uint16_t wFormatTag;
    std::uint16_t nChannels;
    std::uint32_t nSamplesPerSec;
    std::uint32_t nAvgBytesPerSec;
    std::uint16_t nBlockAlign;
    std::uint16_t wBitsPerSample;
};

// Four-character identifiers such as "RIFF" and "fmt " are compared byte for
// byte, case included.
bool fourccEqual(const std::uint8_t* p, const char (&id)[5]) { return std::memcmp(p, id, 4) == 0; }

bool isStream(const InputSource* input) { return input->size < 0; }

std::size_t recentIndex(std::int64_t position) { return static_cast<std::uint64_t>(position) % kLookBack; }

// Notes the last of `count` bytes a stream has just delivered.
void keepRecent(InputSource* input, const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = count > kLookBack ? count - kLookBack : 0; i < count; ++i) {
        input->recent[recentIndex(input->streamed + static_cast<std::int64_t>(i))] = bytes[i];
    }
    input->streamed += static_cast<std::int64_t>(count);
}

// Reads up to `count` bytes at the input's position and advances it. A
// stream first gives back the bytes the walk has stepped back over.
std::size_t readBytes(InputSource* input, std::uint8_t* out, std::size_t count) {
    std::size_t got = 0;
    for (; isStream(input) && got < count && input->position < input->streamed; ++got) {
        out[got] = input->recent[recentIndex(input->position++)];
    }
    const std::size_t fresh = got < count ? std::fread(out + got, 1, count - got, input->file) : 0;
    if (isStream(input)) keepRecent(input, out + got, fresh);
    input->position += static_cast<std::int64_t>(fresh);
    return got + fresh;
}

// Reads and drops up to `count` bytes of a stream; fewer at its end.
void skipStream(InputSource* input, std::int64_t count) {
    std::uint8_t scrap[kSkipBytes];
    while (count > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(count, kSkipBytes));
        const std::size_t got = readBytes(input, scrap, want);
        if (got < want) return;
        count -= static_cast<std::int64_t>(got);
    }
}

// Moves to an absolute position; past the end is allowed and leaves nothing
// more to read. A stream goes forward by reading, and back only over the
// bytes it keeps, which are all the walk ever steps back over.
void moveTo(InputSource* input, std::int64_t position) {
    if (isStream(input)) {
        if (position <= input->streamed) {
            input->position = position;
        } else {
            input->position = input->streamed;
            skipStream(input, position - input->streamed);
        }
        return;
    }
    input->position = position;
    if (seekTo(input->file, position) != 0) {
        input->position = input->size;  // nothing more will be read
        seekTo(input->file, input->size);
    }
}

// RIFF pads a body of odd size with one zero byte. The byte after such a
// body is passed over when it is zero; any other byte starts the next chunk
// header, as some writers leave the pad out.
void skipPadByte(InputSource* input, std::uint32_t size) {
    if (size % 2 == 0) return;
    std::uint8_t pad = 0;
    if (readBytes(input, &pad, 1) == 1 && pad != 0) moveTo(input, input->position - 1);
}

void closeInput(InputSource* input) {
    if (input->file != nullptr) std::fclose(input->file);
    input->file = nullptr;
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

void reportFormat(const FormatBlock& block) {
    sayOut(text::kFormatTag, block.wFormatTag);
    sayOut(text::kChannels, block.nChannels);
    sayOut(text::kSampleRate, block.nSamplesPerSec);
    sayOut(text::kBytesPerSec, block.nAvgBytesPerSec);
    sayOut(text::kBlockAlign, block.nBlockAlign);
    sayOut(text::kBitsPerSample, block.wBitsPerSample);
}

int checkFormat(const FormatBlock& block) {
    if (block.wFormatTag != 1) {
        sayErr(text::kPcmOnly);
        sayErr(text::kFormatCode, block.wFormatTag);
        return -1;
    }
    if (block.wBitsPerSample != 8 && block.wBitsPerSample != 16) {
        sayErr(text::kBitsOnly);
        sayErr(text::kBitsValue, block.wBitsPerSample);
        return -1;
    }
    // Both would later be divisors: the frame size and the duration.
    if (block.nChannels == 0) {
        sayErr(text::kNoChannels);
        return -1;
    }
    if (block.nAvgBytesPerSec == 0) {
        sayErr(text::kNoByteRate);
        return -1;
    }
    return 0;
}

// Reads, reports and checks the format block at the input's position; a
// block cut short fails without a text.
int readFormatChunk(InputSource* input, FormatBlock* block) {
    std::uint8_t b[16];
    if (readBytes(input, b, sizeof b) != sizeof b) return -1;
    block->wFormatTag      = loadLe16(b + 0);
    block->nChannels       = loadLe16(b + 2);
    block->nSamplesPerSec  = loadLe32(b + 4);
    block->nAvgBytesPerSec = loadLe32(b + 8);
    block->nBlockAlign     = loadLe16(b + 12);
    block->wBitsPerSample  = loadLe16(b + 14);
    reportFormat(*block);
    return checkFormat(*block);
}

int acceptFormatChunk(InputSource* input, ConvRecord* record) {
    FormatBlock block;
    if (readFormatChunk(input, &block) != 0) return -1;
    record->channels = block.nChannels;
    record->bitsPerSample = block.wBitsPerSample;
    record->bytesPerSec = block.nAvgBytesPerSec;
    return 0;
}

// Reads `size` bytes of a stream into memory as they arrive: the buffer
// grows with them, so a size the stream does not fill never sizes an
// allocation. Returns the bytes, or null after the memory or reading-failed
// text.
std::uint8_t* holdStreamBody(InputSource* input, std::size_t size) {
    std::uint8_t* body = nullptr;
    std::size_t capacity = 0;
    for (std::size_t used = 0; used < size;) {
        if (used == capacity) {
            capacity = std::min(size, std::max(kFirstHold, capacity * 2));
            auto* larger = static_cast<std::uint8_t*>(std::realloc(body, capacity));
            if (larger == nullptr) {
                std::free(body);
                sayErr(text::kNoMemory);
                return nullptr;
            }
            body = larger;
        }
        const std::size_t got = readBytes(input, body + used, capacity - used);
        if (got == 0) {
            std::free(body);
            sayErr(text::kReadFailed);
            return nullptr;
        }
        used += got;
    }
    return body;
}

// The body of a "data" chunk in a stream: held in memory, in place of an
// earlier one. The texts are those a file of the same bytes gives: a body
// of 2^31 bytes or more is read only to learn whether the stream holds it.
int acceptStreamDataChunk(InputSource* input, std::uint32_t size, ChunkWalk* walk) {
    std::free(walk->heldBody);
    walk->heldBody = nullptr;
    if (size >= kPositionLimit) {
        const std::int64_t bodyEnd = input->position + size;
        moveTo(input, bodyEnd);
        sayErr(input->position == bodyEnd ? text::kNoMemory : text::kReadFailed);
        return -1;
    }
    walk->heldBody = holdStreamBody(input, size);
    return walk->heldBody != nullptr ? 0 : -1;
}

// Checks a "data" chunk against what the input holds. A file's body is not
// read: a declared size never sizes anything the file cannot fill.
int acceptDataChunk(InputSource* input, std::int64_t bodyStart, std::uint32_t size, ChunkWalk* walk) {
    if (size == 0) {
        sayErr(text::kNoMemory);  // a buffer of no bytes counts as not obtained
        return -1;
    }
    if (isStream(input)) return acceptStreamDataChunk(input, size, walk);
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
// The length lines show a size as the signed 32-bit value it was written
// as, so 2^32 - 1 shows as -1.
int walkChunks(InputSource* input, ConvRecord* record, ChunkWalk* walk) {
    std::uint8_t header[8];
    while (readBytes(input, header, sizeof header) == sizeof header) {
        const std::int64_t bodyStart = input->position;
        const std::uint32_t size = loadLe32(header + 4);
        const std::int64_t bodyEnd = bodyStart + size;
        if (fourccEqual(header, "data")) {
            record->dataSize = static_cast<std::int32_t>(size);
            sayErr(text::kDataLength, size);
            if (acceptDataChunk(input, bodyStart, size, walk) != 0) return -1;
            walk->sawData = true;  // a later "data" chunk takes the place of this one
            walk->dataOffset = bodyStart;
        } else {
            if (fourccEqual(header, "fmt ")) {
                sayErr(text::kFmtLength, size);
                if (acceptFormatChunk(input, record) != 0) return -1;
                walk->sawFormat = true;
            } else {
                sayOut(text::kOtherLength, header[0], header[1], header[2], header[3], size);
            }
            if (bodyEnd >= kPositionLimit) break;  // as after a seek beyond the end
        }
        moveTo(input, bodyEnd);
        skipPadByte(input, size);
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

// Hands the "data" body over to the record's sample source: the open file,
// or the body a stream delivered, held in memory.
void handOverDataBody(InputSource* input, ChunkWalk* walk, ConvRecord* record) {
    SampleSource& source = record->source;
    source.size = record->dataSize;
    if (isStream(input)) {
        source.held = walk->heldBody;
        walk->heldBody = nullptr;
    } else {
        source.offset = walk->dataOffset;
        source.file = input->file;
        input->file = nullptr;
    }
}

}  // namespace

int readWave(const char* name, ConvRecord* record) {
    InputSource input;
    input.file = openForReading(name);
    if (input.file == nullptr) {
        sayErr(text::kInputOpenFailed, shownName(name));
        return -1;
    }
    sayOut(text::kFileName, shownName(name));
    input.size = measureSize(input.file);  // -1 for a stream that cannot seek

    ChunkWalk walk;
    int status = checkRiffHeader(&input);
    if (status == 0) status = walkChunks(&input, record, &walk);
    if (status == 0) status = checkWalk(walk);
    if (status == 0) handOverDataBody(&input, &walk, record);
    std::free(walk.heldBody);
    closeInput(&input);
    if (status != 0) return -1;

    // The declared size, taken as unsigned, over the byte rate.
    const double seconds = static_cast<double>(static_cast<std::uint32_t>(record->dataSize)) / record->bytesPerSec;
    sayOut(text::kDuration, seconds);
    return 0;
}

}  // namespace korvane
