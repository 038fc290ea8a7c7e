// Floating values to pixel coordinates: truncation toward zero that
// saturates instead of overflowing, and the steps a range of frames and a
// sample width give.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "render/scale.h"

namespace korvane {
namespace {

TEST(Scale, TruncatesTowardZeroAndSaturatesAtThe32BitRange) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        std::int32_t expected;
    } cases[] = {
        {0.9, 0},         {-0.9, 0},        {-1.5, -1},       {2147483646.9, 2147483646},
        {-2147483647.9, -2147483647},       {2147483648.0, kMax}, {3e9, kMax},   {-2147483649.0, kMin},
        {-3e9, kMin},     {kInf, kMax},     {-kInf, kMin},    {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& k : cases) EXPECT_EQ(truncateSaturated(k.value), k.expected) << k.value;
    // ceil first, then the same truncation: a far-off frame saturates.
    EXPECT_EQ(scaled(std::int64_t{1} << 40, 1e30f), kMax);
    EXPECT_EQ(scaled(-3, 0.5f), -1);
}

TEST(Scale, StepsAreRoundedToFloats) {
    // No step for fewer than two frames: a single frame is drawn at x = 0.
    EXPECT_EQ(xStepFor(800, 0), 0.0f);
    EXPECT_EQ(xStepFor(800, 1), 0.0f);
    EXPECT_EQ(xStepFor(800, 4), static_cast<float>(800.0 / 3.0));
    // The float nearest 200/255 lies above it, which puts level 51 on row 41.
    const float yScale = yScaleFor(200, 1);
    EXPECT_EQ(yScale, static_cast<float>(200.0 / 255.0));
    EXPECT_GT(static_cast<double>(yScale), 200.0 / 255.0);
    EXPECT_EQ(scaled(51, yScale), 41);
    EXPECT_EQ(yScaleFor(200, 2), static_cast<float>(200.0 / 65535.0));
}

}  // namespace
}  // namespace korvane
