// Range selection: the requested seconds as a byte range of the "data" body,
// in whole frames, cut to the end of the data.
#pragma once

#include <cstdint>

#include "conv_record/conv_record.h"

namespace korvane {

enum class RangeFault { kNone, kLengthTooShort, kNegativeStart, kStartBeyondData };

// A selected range, before anything about it is printed.
struct ByteRange {
    RangeFault fault = RangeFault::kNone;
    std::int64_t startByte = 0;
    std::int64_t byteCount = 0;
    bool clamped = false;  // cut to the end of the data
};

// The range selection without its texts, so that the frames a picture needs
// can be read before the picture is made.
ByteRange computeRange(const ConvRecord* record);

// Whole frames in a range that has no fault.
std::int64_t frameCountOf(const ConvRecord* record, const ByteRange& range);

// Selects the range and prints its failure texts or clamping notices, once
// per call. On success writes the two outputs and returns 0; otherwise
// returns -1 and leaves them alone.
int selectRange(ConvRecord* record, std::int32_t* startByte, std::int32_t* byteCount);

}  // namespace korvane
