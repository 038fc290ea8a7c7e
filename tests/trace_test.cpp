// Tracing one channel across the picture: the rows sample values land on,
// the columns frames are spread to, the channel read, and an empty or a
// rejected range. Each case runs through both renderers, the reference one
// that draws a segment per frame and the column renderer that a run uses.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "render/renderer.h"
#include "support/canvas.h"
#include "support/capture.h"
#include "support/cp932_expect.h"
#include "support/wave_builder.h"

namespace korvane {
namespace {

using testing::Canvas;
using testing::cp932;
using testing::drawChannel;
using testing::kRenderers;
using testing::nameOf;
using testing::Point;
using testing::samples16;

// The row on which a single frame of the given sample lands, or -1 when it
// leaves no pixel.
int rowOfSample(Renderer renderer, int bits, int height, int sample) {
    Canvas c(1, height);
    if (bits == 8) {
        c.setSamples(8, 1, {static_cast<std::uint8_t>(sample)});
    } else {
        c.setSamples(16, 1, samples16({static_cast<std::int16_t>(sample)}));
        c.record.lengthSec = 2;
    }
    EXPECT_EQ(drawChannel(&c, renderer, 0, 0), 0);
    const auto points = c.drawn();
    if (points.empty()) return -1;
    EXPECT_EQ(points.size(), 1u);
    EXPECT_EQ(points.begin()->first, 0);
    return points.begin()->second;
}

TEST(Trace, PutsSampleValuesOnTheirRows) {
    struct Case {
        int bits;
        int height;
        int sample;
        int row;
    };
    const Case cases[] = {
        {8, 200, 0, 0},     {8, 200, 1, 1},     {8, 200, 127, 100},   {8, 200, 128, 101},  {8, 200, 253, 199},
        {8, 200, 254, -1},  {8, 200, 255, -1},
        // The scale rounded to a float lies slightly above 200/255.
        {8, 200, 51, 41},   {8, 200, 102, 81},  {8, 200, 153, 121},   {8, 200, 204, 161},
        {16, 200, -32768, 0}, {16, 200, -1, 100}, {16, 200, 0, 101},  {16, 200, 32766, -1}, {16, 200, 32767, -1},
        {16, 2, -32768, 0}, {16, 2, -32767, 1}, {16, 2, -1, 1},       {16, 2, 0, -1},      {16, 2, 32767, -1},
    };
    for (Renderer renderer : kRenderers) {
        for (const Case& k : cases) {
            EXPECT_EQ(rowOfSample(renderer, k.bits, k.height, k.sample), k.row)
                << nameOf(renderer) << " " << k.bits << "-bit sample " << k.sample << " on " << k.height << " rows";
        }
    }
}

TEST(Trace, SpreadsFourFramesToColumns0_267_534AndPastTheEdge) {
    for (Renderer renderer : kRenderers) {
        SCOPED_TRACE(nameOf(renderer));
        Canvas c(800, 255);
        c.setSamples(8, 1, {0, 254, 0, 254});  // yScale 1: rows 0 and 254
        ASSERT_EQ(drawChannel(&c, renderer, 0, 0), 0);
        const auto points = c.drawn();
        std::set<int> topColumns;
        std::set<int> bottomColumns;
        for (Point p : points) {
            if (p.second == 254) topColumns.insert(p.first);
            if (p.second == 0) bottomColumns.insert(p.first);
        }
        EXPECT_EQ(topColumns, (std::set<int>{267}));
        EXPECT_EQ(bottomColumns, (std::set<int>{0, 534}));
        // The segment toward x = 800 is drawn up to the last column.
        EXPECT_TRUE(points.count({799, 253}));
    }
}

TEST(Trace, ClipsTheLastSegmentOfThreeFramesOnTenColumns) {
    // xStep 5, yScale 1: segments (0,0)-(0,0), (0,0)-(5,128), (5,128)-(10,255),
    // all walked along y. Along (0,0)-(5,128) x = 5y/128 moves to the next
    // column where that passes k + 1/2: after rows 12.8, 38.4, 64 (an exact
    // half, which steps), 89.6 and 115.2. Along (5,128)-(10,255) x = 5 +
    // 5(y - 128)/127 does so after rows 140.7, 166.1, 191.5, 216.9 and 242.3,
    // where it reaches x = 10, outside the picture.
    struct Run {
        int x;
        int fromRow;
        int toRow;
    };
    const Run runs[] = {
        {0, 0, 12},    {1, 13, 38},   {2, 39, 63},   {3, 64, 89},   {4, 90, 115},  {5, 116, 128},
        {5, 129, 140}, {6, 141, 166}, {7, 167, 191}, {8, 192, 216}, {9, 217, 242},
    };
    std::set<Point> expected;
    for (const Run& run : runs) {
        for (int y = run.fromRow; y <= run.toRow; ++y) expected.insert({run.x, y});
    }
    for (Renderer renderer : kRenderers) {
        Canvas c(10, 255);
        c.setSamples(8, 1, {0, 128, 255});
        ASSERT_EQ(drawChannel(&c, renderer, 0, 0), 0);
        EXPECT_EQ(c.drawn(), expected) << nameOf(renderer);
    }
}

TEST(Trace, ReadsTheRequestedChannelOfInterleavedFrames) {
    // Channel 0 is all zero; channel 1 climbs, so the rows it reaches show
    // which bytes were read.
    for (Renderer renderer : kRenderers) {
        SCOPED_TRACE(nameOf(renderer));
        Canvas c8(3, 255);
        c8.setSamples(8, 2, {0, 10, 0, 20, 0, 30});
        ASSERT_EQ(drawChannel(&c8, renderer, 1, 0), 0);
        EXPECT_TRUE(c8.drawn().count({0, 10}) && c8.drawn().count({2, 20}) && !c8.drawn().count({0, 0}));

        Canvas c16(3, 65535);
        c16.setSamples(16, 2, samples16({-32768, -32758, -32768, -32748, -32768, -32738}));
        ASSERT_EQ(drawChannel(&c16, renderer, 1, 0), 0);
        EXPECT_TRUE(c16.drawn().count({0, 10}) && c16.drawn().count({2, 20}) && !c16.drawn().count({0, 0}));
    }
}

TEST(Trace, EmptyRangeDrawsNothing) {
    for (Renderer renderer : kRenderers) {
        Canvas c(10, 10);
        c.setSamples(16, 1, samples16({1, 2, 3}));
        c.record.lengthSec = 1;  // one byte: less than a frame
        EXPECT_EQ(drawChannel(&c, renderer, 0, 0), 0);
        EXPECT_TRUE(c.drawn().empty()) << nameOf(renderer);
    }
}

TEST(Trace, RejectedRangeDrawsNothingAndFails) {
    for (Renderer renderer : kRenderers) {
        Canvas c(10, 10);
        c.setSamples(8, 1, {1, 2, 3});
        c.record.startSec = 4;
        const testing::Captured drawn = testing::captureStreams([&] { return drawChannel(&c, renderer, 0, 0); });
        EXPECT_EQ(drawn.status, -1);
        EXPECT_EQ(drawn.err, cp932(" 開始位置がファイルの大きさを超えています.\n"));
        EXPECT_TRUE(c.drawn().empty()) << nameOf(renderer);
    }
}

}  // namespace
}  // namespace korvane
