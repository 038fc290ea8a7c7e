#include "wave/wave.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "byte_order/byte_order.h"
#include "console/console.h"
#include "file_io/input_source.h"

namespace korvane {
namespace {

// A chunk other than "data" whose end reaches 2^31 is taken to run past the
// end of the file: the walk ends there, as after a seek beyond the end. A
// "data" chunk is measured against the file's true size instead (its body
// itself must stay below 2^31 bytes), so in a file over 2 GiB the walk may
// go on past 2^31 after a large body.
constexpr std::int64_t kPositionLimit = std::int64_t{1} << 31;

// The format block: the first 16 bytes of a "fmt " chunk body, read whole
// whatever size the chunk declares.
constexpr std::size_t kFormatBlockBytes = 16;

// The walk steps back over bytes a stream has delivered in two places: to
// the end of a "fmt " chunk declared shorter than its format block (the
// whole block back, for a declared size of 0), and over the byte after an
// odd-sized body when it is no pad byte (one byte back, from the end of what
// was read). A stream keeps enough for either.
static_assert(kLookBackBytes >= kFormatBlockBytes, "a stream keeps a whole format block to step back over");
static_assert(kLookBackBytes >= 1, "a stream keeps the byte it read as a pad byte to step back over");

// The format block's fields.
struct FormatBlock {
    std::uint16_t wFormatTag;
    std::uint16_t nChannels;
    std::uint32_t nSamplesPerSec;
    std::uint32_t nAvgBytesPerSec;
    std::uint16_t nBlockAlign;
    std::uint16_t wBitsPerSample;
};

// What the chunk walk found.
struct ChunkWalk {
    bool sawFormat = false;
    bool sawData = false;
    std::int64_t dataOffset = 0;  // where the body of the last "data" chunk starts
    HeldBody heldBody;            // that body, read from a stream into memory
    bool readFormat = false;      // a format block was read whole (`format`), accepted or not
    FormatBlock format{};
    bool readDataSize = false;    // a "data" chunk header was read (`dataSize`)
    std::uint32_t dataSize = 0;
};

// Four-character identifiers such as "RIFF" and "fmt " are compared byte for
// byte, case included.
bool fourccEqual(const std::uint8_t* p, const char (&id)[5]) { return std::memcmp(p, id, 4) == 0; }

// RIFF pads a body of odd declared size with one zero byte. The byte after
// such a body is passed over when it is zero; any other byte starts the next
// chunk header, as some writers leave the pad out. It is the declared size
// that says whether a pad may follow, not where the body ends: a writer that
// left one pad out puts every later chunk at the other parity.
void skipPadByte(InputSource* input, std::uint32_t size) {
    if (size % 2 == 0) return;
    std::uint8_t pad = 0;
    if (readBytes(input, &pad, 1) == 1 && pad != 0) moveTo(input, input->position - 1);
}

int checkRiffHeader(InputSource* input) {
    std::uint8_t riff[12];
    if (readBytes(input, riff, sizeof riff) != sizeof riff) {
        // The bytes the file has: fewer than 12.
        sayErr(text::kHeaderReadFailed, static_cast<std::int32_t>(input->position));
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

// Reads the format block at the input's position; -1 when it is cut short.
int readFormatChunk(InputSource* input, FormatBlock* block) {
    std::uint8_t b[kFormatBlockBytes];
    if (readBytes(input, b, sizeof b) != sizeof b) return -1;
    block->wFormatTag      = loadLe16(b + 0);
    block->nChannels       = loadLe16(b + 2);
    block->nSamplesPerSec  = loadLe32(b + 4);
    block->nAvgBytesPerSec = loadLe32(b + 8);
    block->nBlockAlign     = loadLe16(b + 12);
    block->wBitsPerSample  = loadLe16(b + 14);
    return 0;
}

// Reads, reports and checks the format block, and takes the format from it;
// a block cut short fails without a text.
int acceptFormatChunk(InputSource* input, ConvRecord* record, ChunkWalk* walk) {
    FormatBlock block{};
    if (readFormatChunk(input, &block) != 0) return -1;
    walk->readFormat = true;
    walk->format = block;
    reportFormat(block);
    if (checkFormat(block) != 0) return -1;
    record->channels = block.nChannels;
    record->bitsPerSample = block.wBitsPerSample;
    record->bytesPerSec = block.nAvgBytesPerSec;
    return 0;
}

// The body of a "data" chunk in a stream: held in memory, in place of an
// earlier one. The texts are those a file of the same bytes gives: a body
// of 2^31 bytes or more is read only to learn whether the stream holds it.
int acceptStreamDataChunk(InputSource* input, std::uint32_t size, ChunkWalk* walk) {
    // The earlier body goes before the new one is read: a stream of several
    // "data" chunks never holds more than one.
    walk->heldBody = HeldBody{};
    if (size >= kPositionLimit) {
        const std::int64_t bodyEnd = input->position + size;
        moveTo(input, bodyEnd);
        sayErr(input->position == bodyEnd ? text::kNoMemory : text::kReadFailed);
        return -1;
    }
    return holdBody(input, size, &walk->heldBody);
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
            walk->readDataSize = true;
            walk->dataSize = size;
            sayErr(text::kDataLength, asWritten(size));
            if (acceptDataChunk(input, bodyStart, size, walk) != 0) return -1;
            walk->sawData = true;  // a later "data" chunk takes the place of this one
            walk->dataOffset = bodyStart;
        } else {
            if (fourccEqual(header, "fmt ")) {
                sayErr(text::kFmtLength, asWritten(size));
                if (acceptFormatChunk(input, record, walk) != 0) return -1;
                walk->sawFormat = true;
            } else {
                sayOut(text::kOtherLength, header[0], header[1], header[2], header[3], asWritten(size));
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
        source.held = std::move(walk->heldBody);
    } else {
        source.offset = walk->dataOffset;
        source.file = std::move(input->file);
    }
}

#ifdef KORVANE_SOUND_FACTS_HOOK
// Given by the browser build's runtime (src/wave/sound_facts.js): the
// numbers reach the page's worker as they are, so that the page never reads
// them back out of the report's text. A value the walk did not find comes
// with its flag at 0; the duration is the report's text, null when none was
// printed.
extern "C" void korvane_sound_facts(int readFormat, int channels, int bitsPerSample, double sampleRate,
                                    double byteRate, int blockAlign, int readDataSize, double dataSize,
                                    const char* duration);
#endif

// Hands what the walk found to the browser build's page; elsewhere the
// report is the only output.
void announceSoundFacts(const ChunkWalk& walk, const double* seconds) {
#ifdef KORVANE_SOUND_FACTS_HOOK
    char duration[32] = "";
    if (seconds != nullptr) std::snprintf(duration, sizeof duration, "%.3f", *seconds);  // as the report prints it
    const FormatBlock& f = walk.format;
    korvane_sound_facts(walk.readFormat, f.nChannels, f.wBitsPerSample, f.nSamplesPerSec, f.nAvgBytesPerSec,
                        f.nBlockAlign, walk.readDataSize, walk.dataSize, seconds != nullptr ? duration : nullptr);
#else
    static_cast<void>(walk);
    static_cast<void>(seconds);
#endif
}

}  // namespace

int readWave(const char* name, ConvRecord* record) {
    InputSource input;
    if (openInput(name, &input) != 0) {
        sayErr(text::kInputOpenFailed, shownName(name));
        return -1;
    }
    sayOut(text::kFileName, shownName(name));

    ChunkWalk walk;
    int status = checkRiffHeader(&input);
    if (status == 0) status = walkChunks(&input, record, &walk);
    if (status == 0) status = checkWalk(walk);
    if (status == 0) handOverDataBody(&input, &walk, record);
    input.file.reset();  // closed before the run goes on; a file handed over stays open
    if (status != 0) {
        announceSoundFacts(walk, nullptr);
        return -1;
    }

    // The declared size, taken as unsigned, over the byte rate.
    const double seconds = static_cast<double>(static_cast<std::uint32_t>(record->dataSize)) / record->bytesPerSec;
    sayOut(text::kDuration, seconds);
    announceSoundFacts(walk, &seconds);
    return 0;
}

}  // namespace korvane
