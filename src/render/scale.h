// The numbers that place a trace: seconds to bytes, frames to columns and
// sample levels to rows. Every conversion from a floating value truncates
// toward zero and saturates at the signed 32-bit range instead of
// overflowing.
#pragma once

#include <cstdint>

namespace korvane {

// Truncates toward zero into the signed 32-bit range; values beyond it
// saturate, and not-a-number gives 0.
std::int32_t truncateSaturated(double value);

// The horizontal step between frames: width / (frames - 1), rounded to a
// float. A single frame has no step; it is drawn at x = 0 alone.
float xStepFor(std::int32_t width, std::int64_t frames);

// Rows per unit of sample level: height / 255 for 8-bit samples, height /
// 65535 for 16-bit ones, rounded to a float on purpose: that rounding decides
// on which row a level lands.
float yScaleFor(std::int32_t height, int bytesPerSample);

// ceil(value * step) in double precision: the column of frame i is
// scaled(i, xStep), the row of a level v is scaled(v, yScale).
std::int32_t scaled(std::int64_t value, float step);

}  // namespace korvane
