// The numbers that place a trace: seconds to bytes, frames to columns and
// sample levels to rows. Every conversion from a floating value truncates
// toward zero and saturates at the signed 32-bit range instead of
// overflowing.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace korvane {

// Truncates toward zero into the signed 32-bit range; values beyond it
// saturate, and not-a-number gives 0. Inline, with scaled below: the
// reference tracer calls them twice a frame.
inline std::int32_t truncateSaturated(double value) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(kMax)) return kMax;
    if (value <= static_cast<double>(kMin)) return kMin;
    return static_cast<std::int32_t>(value);
}

// The horizontal step between frames: width / (frames - 1), rounded to a
// float. A single frame has no step; it is drawn at x = 0 alone.
float xStepFor(std::int32_t width, std::int64_t frames);

// Rows per unit of sample level: height / 255 for 8-bit samples, height /
// 65535 for 16-bit ones, rounded to a float on purpose: that rounding decides
// on which row a level lands.
float yScaleFor(std::int32_t height, int bytesPerSample);

// ceil(value * step) in double precision: the column of frame i is
// scaled(i, xStep), the row of a level v is scaled(v, yScale).
inline std::int32_t scaled(std::int64_t value, float step) {
    return truncateSaturated(std::ceil(static_cast<double>(value) * static_cast<double>(step)));
}

}  // namespace korvane
