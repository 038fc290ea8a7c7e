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

// Decides the range without printing anything, so that the frames the
// pictures need can be read before the first picture is made.
ByteRange computeRange(const ConvRecord* record);

// Whole frames in a range that has no fault.
std::int64_t frameCountOf(const ConvRecord* record, const ByteRange& range);

// Prints what a decided range says on the standard error stream: its failure
// text, or the clamping notices, or nothing. Returns -1 when the range has a
// fault, else 0. Called before each picture is drawn, so a range that runs
// past the end of a two-channel file is reported twice.
int reportRange(const ConvRecord* record, const ByteRange& range);

// Decides and reports the range, as the reference tracer does for each
// picture. On success writes the two outputs and returns 0; otherwise
// returns -1 and leaves them alone.
int selectRange(ConvRecord* record, std::int32_t* startByte, std::int32_t* byteCount);

}  // namespace korvane
