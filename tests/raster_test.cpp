// Pixels and line segments: what putPixel stores and where, the line walk,
// and the clipped walk the column renderer draws with.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "conv_record/conv_record.h"
#include "render/raster.h"
#include "support/canvas.h"

namespace korvane {
namespace {

using testing::Canvas;
using testing::Point;

TEST(PutPixel, StoresInsideAndDropsOutside) {
    Canvas c(10, 10);
    ASSERT_EQ(c.record.rowStride, 32);
    const auto white = c.pixelBytes();
    for (Point p : {Point{10, 0}, Point{0, 10}, Point{-1, 0}, Point{0, -1}}) {
        EXPECT_EQ(putPixel(&c.record, p.first, p.second, 0), -1);
    }
    EXPECT_EQ(c.pixelBytes(), white);
    EXPECT_EQ(putPixel(&c.record, 9, 9, 0x112233), 0);
    const auto bytes = c.pixelBytes();
    EXPECT_EQ(bytes[315], 0x33);  // blue
    EXPECT_EQ(bytes[316], 0x22);  // green
    EXPECT_EQ(bytes[317], 0x11);  // red
    EXPECT_EQ(bytes[318], 0xFF);  // the row's fill bytes stay white
    EXPECT_EQ(bytes[319], 0xFF);
}

TEST(PutPixel, StoresColoursBlueGreenRed) {
    Canvas c(2, 1);
    putPixel(&c.record, 0, 0, 0xFF0000);
    putPixel(&c.record, 1, 0, 0x0000FF);
    const auto bytes = c.pixelBytes();
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 6),
              (std::vector<std::uint8_t>{0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}));
}

TEST(DrawLine, PlotsTheLinesWorkedOutByHand) {
    struct Case {
        Segment segment;
        std::set<Point> points;
    };
    const Case cases[] = {
        {{4, 4, 4, 4}, {{4, 4}}},
        // An exact half steps away from the start: x = 5 is already on row 1.
        {{0, 0, 10, 1}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}}},
        {{0, 0, 1, 10}, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9}, {1, 10}}},
        {{3, 3, 0, 0}, {{3, 3}, {2, 2}, {1, 1}, {0, 0}}},
        // Points outside are dropped, not moved in.
        {{-2, 0, 2, 0}, {{0, 0}, {1, 0}, {2, 0}}},
    };
    for (const Case& k : cases) {
        Canvas c(12, 12);
        drawLine(&c.record, &k.segment, 0);
        EXPECT_EQ(c.drawn(), k.points) << k.segment.x0 << "," << k.segment.y0 << " - " << k.segment.x1 << ","
                                       << k.segment.y1;
    }
}

TEST(DrawLine, ClippedWalkStoresWhatTheFullWalkStores) {
    std::mt19937 random(7);
    auto coordinate = [&](int limit) {
        // Mostly near the picture, some far outside it.
        const int reach = random() % 4 == 0 ? 3000 : limit + 3;
        return std::uniform_int_distribution<int>(-reach, reach)(random);
    };
    for (int round = 0; round < 4000; ++round) {
        const int width = 1 + static_cast<int>(random() % 40);
        const int height = 1 + static_cast<int>(random() % 40);
        const Segment segment{coordinate(width), coordinate(height), coordinate(width), coordinate(height)};
        Canvas full(width, height);
        Canvas clipped(width, height);
        drawLine(&full.record, &segment, 0);
        drawLineClipped(&clipped.record, &segment, 0);
        ASSERT_EQ(clipped.drawn(), full.drawn()) << width << "x" << height << ": " << segment.x0 << ","
                                                 << segment.y0 << " - " << segment.x1 << "," << segment.y1;
    }
}

TEST(DrawLine, ClippedWalkStartsFarOutside) {
    // Billions of steps lie before the picture; the walk's state where it
    // enters is worked out directly. The last case walks 2^32 - 1 columns
    // with a slope just under 1: at column x (step x + 2^31) the row is
    // -2^31 + 1 + round((x + 2^31)(2^32 - 3) / (2^32 - 1)), which is x for
    // the first columns, and twice the product of steps and rise passes 2^63:
    // no signed 64-bit number holds it.
    const std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        Segment segment;
        std::set<Point> points;
    };
    std::set<Point> row5;
    std::set<Point> diagonal;
    for (int i = 0; i < 10; ++i) {
        row5.insert({i, 5});
        diagonal.insert({i, i});
    }
    const Case cases[] = {
        {{-2000000000, 5, 9, 5}, row5},
        {{kMax, 5, 0, 5}, row5},
        {{-1000000000, -1000000000, 9, 9}, diagonal},
        {{kMin, kMin + 1, kMax, kMax - 1}, diagonal},
    };
    for (const Case& k : cases) {
        Canvas c(10, 10);
        drawLineClipped(&c.record, &k.segment, 0);
        EXPECT_EQ(c.drawn(), k.points) << k.segment.x0 << "," << k.segment.y0 << " - " << k.segment.x1 << ","
                                       << k.segment.y1;
    }
}

}  // namespace
}  // namespace korvane
