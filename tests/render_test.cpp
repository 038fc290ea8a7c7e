// Range selection, tracing and line drawing. Each tracing case runs through
// both renderers, the reference one that draws a segment per frame and the
// column renderer that a run uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/bitmap.h"
#include "conv_record/conv_record.h"
#include "render/columns.h"
#include "render/range.h"
#include "render/raster.h"
#include "render/samples.h"
#include "render/trace.h"
#include "support/cp932_expect.h"

namespace korvane {
namespace {

using Point = std::pair<int, int>;
using testing::cp932;

// A prepared white picture over samples held by the test.
class Canvas {
public:
    Canvas(int width, int height) {
        record.width = width;
        record.height = height;
        record.bitsPerSample = 8;
        record.channels = 1;
        record.bytesPerSec = 1;
        EXPECT_EQ(prepareImage(&record), 0);
    }
    ~Canvas() {
        record.samples = nullptr;  // owned by `samples`
        releaseRecord(&record);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void setSamples(int bits, int channels, std::vector<std::uint8_t> bytes) {
        samples = std::move(bytes);
        record.bitsPerSample = static_cast<std::uint16_t>(bits);
        record.channels = static_cast<std::uint16_t>(channels);
        record.samples = samples.data();
        record.dataSize = static_cast<std::int32_t>(samples.size());
        // One byte per second, so that seconds are byte offsets.
        record.bytesPerSec = 1;
        record.startSec = 0;
        record.lengthSec = static_cast<float>(samples.size());
    }

    // The coloured pixels, as (x, y) with y counted from the bottom row.
    std::set<Point> drawn() const {
        std::set<Point> points;
        for (int y = 0; y < record.height; ++y) {
            for (int x = 0; x < record.width; ++x) {
                const std::uint8_t* p = record.pixels + y * record.rowStride + 3 * x;
                if (p[0] != 0xFF || p[1] != 0xFF || p[2] != 0xFF) points.insert({x, y});
            }
        }
        return points;
    }

    std::vector<std::uint8_t> pixelBytes() const {
        return std::vector<std::uint8_t>(record.pixels, record.pixels + record.rowStride * record.height);
    }

    ConvRecord record;
    std::vector<std::uint8_t> samples;
};

enum class Renderer { kReference, kColumns };

// Draws with one renderer. The column renderer is fed the frames of the
// range the way a run feeds them, in pieces: of random sizes when `pieces`
// is given, else all at once.
int trace(Canvas* canvas, Renderer renderer, int channel, std::int32_t colour, std::mt19937* pieces = nullptr) {
    ConvRecord* r = &canvas->record;
    if (renderer == Renderer::kReference) {
        return r->bitsPerSample == 8 ? traceChannel8(r, channel, colour) : traceChannel16(r, channel, colour);
    }
    const ByteRange range = computeRange(r);
    const std::int64_t frames = range.fault == RangeFault::kNone ? frameCountOf(r, range) : 0;
    const SampleLayout layout = sampleLayoutOf(r);
    ColumnScan scan;
    beginColumnScan(&scan, layout, frames, r->width, r->channels == 2 ? 2 : 1);
    for (std::int64_t done = 0; done < frames;) {
        std::int64_t count = frames - done;
        if (pieces != nullptr) {
            // Mostly small pieces, some of one frame, some of thousands.
            const std::int64_t most = std::int64_t{1} << ((*pieces)() % 13);
            count = std::min<std::int64_t>(count, 1 + static_cast<std::int64_t>((*pieces)() % most));
        }
        feedColumnScan(&scan, r->samples + range.startByte + done * layout.frameSize, count);
        done += count;
    }
    if (reportRange(r, range) != 0) return -1;
    traceColumns(r, scan.columns[channel], colour);
    return 0;
}

const Renderer kRenderers[] = {Renderer::kReference, Renderer::kColumns};
const char* nameOf(Renderer r) { return r == Renderer::kReference ? "reference" : "columns"; }

std::vector<std::uint8_t> le16(const std::vector<int>& values) {
    std::vector<std::uint8_t> b;
    for (int v : values) {
        b.push_back(static_cast<std::uint8_t>(v & 0xFF));
        b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    return b;
}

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

// The row on which a single frame of the given sample lands, or -1 when it
// leaves no pixel.
int rowOfSample(Renderer renderer, int bits, int height, int sample) {
    Canvas c(1, height);
    if (bits == 8) {
        c.setSamples(8, 1, {static_cast<std::uint8_t>(sample)});
    } else {
        c.setSamples(16, 1, le16({sample}));
        c.record.lengthSec = 2;
    }
    EXPECT_EQ(trace(&c, renderer, 0, 0), 0);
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
        ASSERT_EQ(trace(&c, renderer, 0, 0), 0);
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
        ASSERT_EQ(trace(&c, renderer, 0, 0), 0);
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
        ASSERT_EQ(trace(&c8, renderer, 1, 0), 0);
        EXPECT_TRUE(c8.drawn().count({0, 10}) && c8.drawn().count({2, 20}) && !c8.drawn().count({0, 0}));

        Canvas c16(3, 65535);
        c16.setSamples(16, 2, le16({-32768, -32758, -32768, -32748, -32768, -32738}));
        ASSERT_EQ(trace(&c16, renderer, 1, 0), 0);
        EXPECT_TRUE(c16.drawn().count({0, 10}) && c16.drawn().count({2, 20}) && !c16.drawn().count({0, 0}));
    }
}

TEST(Trace, EmptyRangeDrawsNothing) {
    for (Renderer renderer : kRenderers) {
        Canvas c(10, 10);
        c.setSamples(16, 1, le16({1, 2, 3}));
        c.record.lengthSec = 1;  // one byte: less than a frame
        EXPECT_EQ(trace(&c, renderer, 0, 0), 0);
        EXPECT_TRUE(c.drawn().empty()) << nameOf(renderer);
    }
}

TEST(Trace, RejectedRangeDrawsNothingAndFails) {
    for (Renderer renderer : kRenderers) {
        Canvas c(10, 10);
        c.setSamples(8, 1, {1, 2, 3});
        c.record.startSec = 4;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(trace(&c, renderer, 0, 0), -1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), cp932(" 開始位置がファイルの大きさを超えています.\n"));
        EXPECT_TRUE(c.drawn().empty()) << nameOf(renderer);
    }
}

struct RangeCase {
    const char* what;
    std::uint32_t bytesPerSec;
    int bits;
    int channels;
    std::int32_t dataSize;
    float startSec;
    float lengthSec;
    int status;
    std::int32_t startByte;
    std::int32_t byteCount;
    std::string err;  // UTF-8
};

const std::string kClampTexts = " 終了位置がファイルの大きさを超えています\n 長さをファイルの最後に調整しました.\n";

TEST(SelectRange, RoundsToFramesAndCutsToTheData) {
    const RangeCase cases[] = {
        {"product 10 with 4-byte frames gives 8", 10, 16, 2, 100, 1.0f, 1.0f, 0, 8, 8, ""},
        {"1-byte frames use the product unchanged", 13, 8, 1, 100, 1.0f, 1.0f, 0, 13, 13, ""},
        {"product 13 with 6-byte frames gives 12", 13, 16, 3, 100, 1.0f, 1.0f, 0, 12, 12, ""},
        {"start at the end with a length prints the clamp texts", 4, 16, 2, 40, 10.0f, 1.0f, 0, 40, 0,
         kClampTexts + " 0.000000 秒間へ調整しました.\n"},
        {"start at the end with length 0 is silent", 4, 16, 2, 40, 10.0f, 0.0f, 0, 40, 0, ""},
        {"the clamped count is not rounded to frames", 4, 16, 2, 42, 8.0f, 5.0f, 0, 32, 10,
         kClampTexts + " 2.500000 秒間へ調整しました.\n"},
        {"negative length is reported before a start beyond", 4, 8, 1, 10, 100.0f, -1.0f, -1, 0, 0,
         " 長さが短すぎる.\n"},
        {"a length between -1 and 0 bytes truncates to 0", 4, 8, 1, 10, 0.0f, -0.2f, 0, 0, 0, ""},
        {"start beyond the data", 4, 8, 1, 10, 3.0f, 0.0f, -1, 0, 0,
         " 開始位置がファイルの大きさを超えています.\n"},
        {"negative start", 4, 8, 1, 10, -1.0f, 1.0f, -1, 0, 0, " 開始位置が負の値です.\n"},
        {"negative start rounds down to -1 frame", 4, 16, 1, 10, -0.25f, 1.0f, -1, 0, 0,
         " 開始位置が負の値です.\n"},
        {"negative start that truncates to 0", 4, 8, 1, 10, -0.2f, 1.0f, 0, 0, 4, ""},
        {"a huge start saturates and lies beyond", 44100, 16, 2, 1000, 1e30f, 1.0f, -1, 0, 0,
         " 開始位置がファイルの大きさを超えています.\n"},
        {"a huge length saturates and is cut", 44100, 16, 2, 1000, 0.0f, 1e30f, 0, 0, 1000,
         kClampTexts + " 0.022676 秒間へ調整しました.\n"},
        {"a huge negative length", 44100, 16, 2, 1000, 0.0f, -1e30f, -1, 0, 0, " 長さが短すぎる.\n"},
    };
    for (const RangeCase& k : cases) {
        SCOPED_TRACE(k.what);
        ConvRecord r;
        r.bytesPerSec = k.bytesPerSec;
        r.bitsPerSample = static_cast<std::uint16_t>(k.bits);
        r.channels = static_cast<std::uint16_t>(k.channels);
        r.dataSize = k.dataSize;
        r.startSec = k.startSec;
        r.lengthSec = k.lengthSec;
        std::int32_t startByte = -7;
        std::int32_t byteCount = -7;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(selectRange(&r, &startByte, &byteCount), k.status);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), cp932(k.err));
        if (k.status == 0) {
            EXPECT_EQ(startByte, k.startByte);
            EXPECT_EQ(byteCount, k.byteCount);
        } else {
            EXPECT_EQ(startByte, -7);  // outputs untouched on failure
            EXPECT_EQ(byteCount, -7);
        }
    }
}

// Sample bytes in one of several shapes: noise over the whole range, a
// slow random walk, a constant, the two extremes in turn, or a sine.
std::vector<std::uint8_t> randomSamples(std::mt19937* random, int bits, int count) {
    std::uniform_int_distribution<int> shape(0, 4);
    const int kind = shape(*random);
    const int low = bits == 8 ? 0 : -32768;
    const int high = bits == 8 ? 255 : 32767;
    std::uniform_int_distribution<int> any(low, high);
    int walk = any(*random);
    const int constant = any(*random);
    const double period = 2.0 + (*random)() % 5000;
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < count; ++i) {
        int v = 0;
        switch (kind) {
            case 0: v = any(*random); break;
            case 1: walk = std::clamp(walk + static_cast<int>((*random)() % 41) - 20, low, high); v = walk; break;
            case 2: v = constant; break;
            case 3: v = i % 2 == 0 ? low : high; break;
            default: v = static_cast<int>(low + (high - low) * (0.5 + 0.5 * std::sin(i / period * 6.283))); break;
        }
        if (bits == 8) {
            bytes.push_back(static_cast<std::uint8_t>(v));
        } else {
            bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        }
    }
    return bytes;
}

TEST(ColumnRenderer, DrawsTheSamePixelsAsTheReference) {
    std::mt19937 random(20261212);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 3000; ++round) {
        const int bits = pick(0, 1) == 0 ? 8 : 16;
        const int channels = pick(1, 3);
        // Frame counts from one to many times the width, so that the
        // horizontal step falls on both sides of one pixel.
        const int frames = std::max(1, static_cast<int>(std::exp(std::uniform_real_distribution<double>(0, 9.5)(random))));
        const int width = pick(0, 9) == 0 ? pick(1, 3) : pick(1, 1000);
        const int height = pick(0, 9) == 0 ? pick(1, 2) : pick(1, 600);
        const auto samples = randomSamples(&random, bits, frames * channels);
        const int channel = channels == 2 ? pick(0, 1) : 0;  // the channels a run pictures
        const int dataSize = static_cast<int>(samples.size());
        // One byte per second: start and length are byte offsets, unaligned
        // ones included, and some ranges run past the end.
        const float startSec = static_cast<float>(pick(0, 3) == 0 ? 0 : pick(0, dataSize));
        const float lengthSec = static_cast<float>(pick(0, 3) == 0 ? dataSize : pick(0, dataSize + dataSize / 4));
        SCOPED_TRACE(::testing::Message() << "round " << round << ": " << bits << "-bit, " << channels
                                          << " channels, " << frames << " frames, " << width << " x " << height
                                          << ", start " << startSec << ", length " << lengthSec);

        std::vector<std::uint8_t> pictures[2];
        std::string texts[2];
        for (Renderer renderer : kRenderers) {
            Canvas c(width, height);
            c.setSamples(bits, channels, samples);
            c.record.startSec = startSec;
            c.record.lengthSec = lengthSec;
            ::testing::internal::CaptureStderr();
            std::mt19937 pieces(static_cast<unsigned>(round));
            const int status = trace(&c, renderer, channel, 0x123456, &pieces);
            texts[static_cast<int>(renderer)] = ::testing::internal::GetCapturedStderr();
            ASSERT_EQ(status, 0);
            pictures[static_cast<int>(renderer)] = c.pixelBytes();
        }
        ASSERT_EQ(texts[0], texts[1]);
        ASSERT_TRUE(pictures[0] == pictures[1]);
    }
}

}  // namespace
}  // namespace korvane
