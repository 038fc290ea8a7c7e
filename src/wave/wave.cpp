#include "wave/wave.h"

#include <cstdlib>
#include <cstring>

#include "byte_order/byte_order.h"
#include "console/console.h"
#include "file_io/file_io.h"

namespace korvane {
namespace {

// Chunk sizes and the positions they lead to are kept below this bound: a
// chunk that reaches it is treated as running past the end of the file.
constexpr std::int64_t kPositionLimit = std::int64_t{1} << 31;

// Reads up to `count` bytes at the source's position and advances it.
std::size_t readBytes(InputSource* source, std::uint8_t* out, std::size_t count) {
    std::size_t got = 0;
    if (source->bytes != nullptr) {
        const std::int64_t left = source->size - source->position;
        if (left > 0) got = static_cast<std::size_t>(left) < count ? static_cast<std::size_t>(left) : count;
        if (got > 0) std::memcpy(out, source->bytes + source->position, got);
    } else {
        got = std::fread(out, 1, count, source->file);
    }
    source->position += static_cast<std::int64_t>(got);
    return got;
}

// Moves to an absolute position; past the end is allowed and leaves nothing
// more to read.
void moveTo(InputSource* source, std::int64_t position) {
    source->position = position;
    if (source->bytes == nullptr && seekTo(source->file, position) != 0) {
        source->position = source->size;  // nothing more will be read
        seekTo(source->file, source->size);
    }
}

// A stream that cannot seek (a pipe) is read to its end first, so that the
// walk can move about it as in a file. Returns 0, or -1 when memory runs out.
int holdWholeStream(InputSource* source) {
    std::size_t capacity = 0;
    std::size_t used = 0;
    std::uint8_t* bytes = nullptr;
    for (;;) {
        if (used == capacity) {
            const std::size_t grown = capacity == 0 ? 1u << 16 : capacity * 2;
            auto* larger = static_cast<std::uint8_t*>(std::realloc(bytes, grown));
            if (larger == nullptr) {
                std::free(bytes);
                return -1;
            }
            bytes = larger;
            capacity = grown;
        }
        const std::size_t got = std::fread(bytes + used, 1, capacity - used, source->file);
        if (got == 0) break;
        used += got;
    }
    source->bytes = bytes;
    source->size = static_cast<std::int64_t>(used);
    return 0;
}

int openSource(const char* name, InputSource* source) {
    source->file = openForReading(name);
    if (source->file == nullptr) return -1;
    source->size = measureSize(source->file);
    return 0;
}

void closeSource(InputSource* source) {
    if (source->file != nullptr) std::fclose(source->file);
    std::free(source->bytes);
    *source = InputSource{};
}

// Loads the whole "data" body into `samples`.
int holdDataInMemory(InputSource* source, ConvRecord* record) {
    const auto size = static_cast<std::size_t>(record->dataSize);
    record->samples = static_cast<std::uint8_t*>(std::malloc(size));
    if (record->samples == nullptr) {
        sayErr(text::kNoMemory);
        return -1;
    }
    moveTo(source, record->dataOffset);
    if (readBytes(source, record->samples, size) != size) {
        sayErr(text::kReadFailed);
        std::free(record->samples);
        record->samples = nullptr;
        return -1;
    }
    return 0;
}

// Checks a "data" chunk against what the file holds, without reading it.
int acceptDataChunk(const InputSource* source, std::int64_t bodyStart, std::uint32_t size) {
    if (size == 0) {
        sayErr(text::kNoMemory);  // a buffer of no bytes counts as not obtained
        return -1;
    }
    if (static_cast<std::int64_t>(size) > source->size - bodyStart) {
        sayErr(text::kReadFailed);
        return -1;
    }
    if (static_cast<std::int64_t>(size) >= kPositionLimit) {
        sayErr(text::kNoMemory);
        return -1;
    }
    return 0;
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

    sayOut(text::kFormatTag, static_cast<unsigned>(block->wFormatTag));
    sayOut(text::kChannels, static_cast<unsigned>(block->nChannels));
    sayOut(text::kSampleRate, static_cast<unsigned long>(block->nSamplesPerSec));
    sayOut(text::kBytesPerSec, static_cast<unsigned long>(block->nAvgBytesPerSec));
    sayOut(text::kBlockAlign, static_cast<unsigned>(block->nBlockAlign));
    sayOut(text::kBitsPerSample, static_cast<unsigned>(block->wBitsPerSample));

    if (block->wFormatTag != 1) {
        sayErr(text::kPcmOnly);
        sayErr(text::kFormatCode, static_cast<unsigned>(block->wFormatTag));
        return -1;
    }
    if (block->wBitsPerSample != 8 && block->wBitsPerSample != 16) {
        sayErr(text::kBitsOnly);
        sayErr(text::kBitsValue, static_cast<int>(block->wBitsPerSample));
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
    InputSource source;
    if (openSource(name, &source) != 0) {
        sayErr(text::kInputOpenFailed, name);
        return -1;
    }
    sayOut(text::kFileName, name);
    if (source.size < 0 && holdWholeStream(&source) != 0) {
        sayErr(text::kNoMemory);
        closeSource(&source);
        return -1;
    }

    std::uint8_t riff[12];
    if (readBytes(&source, riff, sizeof riff) != sizeof riff) {
        sayErr(text::kHeaderReadFailed, static_cast<long>(source.position));
        closeSource(&source);
        return -1;
    }
    if (!fourccEqual(riff + 8, "WAVE")) {
        sayErr(text::kNoWave);
        closeSource(&source);
        return -1;
    }
    if (!fourccEqual(riff + 0, "RIFF")) {
        sayErr(text::kNotRiff);
        closeSource(&source);
        return -1;
    }

    bool sawFormat = false;
    bool sawData = false;
    for (;;) {
        std::uint8_t header[8];
        if (readBytes(&source, header, sizeof header) != sizeof header) break;
        const std::int64_t bodyStart = source.position;
        const std::uint32_t size = loadLe32(header + 4);
        const std::int64_t bodyEnd = bodyStart + size;
        // Sizes are printed as the signed 32-bit values they were written as.
        const auto shownSize = static_cast<long>(static_cast<std::int32_t>(size));

        if (fourccEqual(header, "fmt ")) {
            sayErr(text::kFmtLength, shownSize);
            FormatBlock block;
            if (readFormatChunk(&source, &block) != 0) {
                closeSource(&source);
                return -1;
            }
            record->channels = block.nChannels;
            record->bitsPerSample = block.wBitsPerSample;
            record->bytesPerSec = block.nAvgBytesPerSec;
            sawFormat = true;
        } else if (fourccEqual(header, "data")) {
            record->dataSize = static_cast<std::int32_t>(size);
            sayErr(text::kDataLength, shownSize);
            if (acceptDataChunk(&source, bodyStart, size) != 0) {
                closeSource(&source);
                return -1;
            }
            // A later "data" chunk takes the place of this one.
            record->dataOffset = bodyStart;
            sawData = true;
            moveTo(&source, bodyEnd);
            continue;
        } else {
            sayOut(text::kOtherLength, static_cast<int>(header[0]), static_cast<int>(header[1]),
                   static_cast<int>(header[2]), static_cast<int>(header[3]), shownSize);
        }
        // A chunk that reaches 2 GiB is taken to run past the end of the file:
        // the walk ends here, as it would after a seek beyond the end.
        if (bodyEnd >= kPositionLimit) break;
        moveTo(&source, bodyEnd);
    }

    if (!sawFormat) {
        sayErr(text::kNoFmtChunk);
        closeSource(&source);
        return -1;
    }
    if (!sawData) {
        sayErr(text::kNoDataChunk);
        closeSource(&source);
        return -1;
    }
    if (source.bytes != nullptr || record->referenceRenderer) {
        if (holdDataInMemory(&source, record) != 0) {
            closeSource(&source);
            return -1;
        }
        closeSource(&source);
    } else {
        // The file stays open: the pictures take their frames from it later.
        record->input = source.file;
    }

    sayOut(text::kDuration, static_cast<double>(static_cast<std::uint32_t>(record->dataSize)) /
                                static_cast<double>(record->bytesPerSec));
    return 0;
}

int readDataBytes(ConvRecord* record, std::int64_t offset, std::uint8_t* out, std::size_t count) {
    if (record->samples != nullptr) {
        std::memcpy(out, record->samples + offset, count);
        return 0;
    }
    if (record->input == nullptr || seekTo(record->input, record->dataOffset + offset) != 0 ||
        std::fread(out, 1, count, record->input) != count) {
        sayErr(text::kReadFailed);
        return -1;
    }
    return 0;
}

}  // namespace korvane
