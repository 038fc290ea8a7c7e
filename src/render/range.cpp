#include "render/range.h"

#include "console/console.h"
#include "render/samples.h"
#include "render/scale.h"

namespace korvane {
namespace {

// Seconds to a byte offset: rate x seconds in double precision, truncated to
// 32 bits, then rounded down (toward negative infinity) to a whole frame, so
// that every frame starts on its first channel.
std::int64_t bytesFor(std::uint32_t bytesPerSec, float seconds, int frameSize) {
    const std::int64_t bytes = truncateSaturated(static_cast<double>(bytesPerSec) * static_cast<double>(seconds));
    if (frameSize <= 0) return bytes;
    std::int64_t rest = bytes % frameSize;
    if (rest < 0) rest += frameSize;
    return bytes - rest;
}

}  // namespace

ByteRange computeRange(const ConvRecord* record) {
    const int frameSize = sampleLayoutOf(record).frameSize;
    ByteRange range;
    range.startByte = bytesFor(record->bytesPerSec, record->startSec, frameSize);
    range.byteCount = bytesFor(record->bytesPerSec, record->lengthSec, frameSize);
    if (range.byteCount < 0) {
        range.fault = RangeFault::kLengthTooShort;
    } else if (range.startByte < 0) {
        range.fault = RangeFault::kNegativeStart;  // would read before the samples
    } else if (range.startByte > record->dataSize) {
        range.fault = RangeFault::kStartBeyondData;
    } else if (range.startByte + range.byteCount > record->dataSize) {
        // The cut count is left as it falls; the frame count truncates it.
        range.byteCount = record->dataSize - range.startByte;
        range.clamped = true;
    }
    return range;
}

std::int64_t frameCountOf(const ConvRecord* record, const ByteRange& range) {
    const int frameSize = sampleLayoutOf(record).frameSize;
    return frameSize > 0 ? range.byteCount / frameSize : 0;
}

int reportRange(const ConvRecord* record, const ByteRange& range) {
    switch (range.fault) {
        case RangeFault::kLengthTooShort:
            sayErr(text::kLengthTooShort);
            return -1;
        case RangeFault::kNegativeStart:
            sayErr(text::kNegativeStart);
            return -1;
        case RangeFault::kStartBeyondData:
            sayErr(text::kStartBeyondData);
            return -1;
        case RangeFault::kNone:
            break;
    }
    if (range.clamped) {
        sayErr(text::kEndBeyondData);
        sayErr(text::kLengthAdjusted);
        const double seconds = static_cast<double>(range.byteCount) / record->bytesPerSec;
        sayErr(text::kAdjustedSeconds, seconds);
    }
    return 0;
}

int selectRange(ConvRecord* record, std::int32_t* startByte, std::int32_t* byteCount) {
    const ByteRange range = computeRange(record);
    if (reportRange(record, range) != 0) return -1;
    // Both lie within the data, whose size is a signed 32-bit number.
    *startByte = static_cast<std::int32_t>(range.startByte);
    *byteCount = static_cast<std::int32_t>(range.byteCount);
    return 0;
}

}  // namespace korvane
