// The column renderer against the reference tracer: the same pixels and the
// same texts for random samples, picture sizes and ranges, with the frames
// fed to the column scan in pieces of random sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "render/drawing.h"
#include "render/renderer.h"
#include "support/canvas.h"
#include "support/capture.h"

namespace korvane {
namespace {

using testing::Canvas;
using testing::drawChannel;
using testing::kRenderers;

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
    // How often the column renderer drew from column summaries, and from the
    // range's frames (where the summaries would not pay).
    int drawnAs[3] = {0, 0, 0};
    std::mt19937 random(20261212);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 3000; ++round) {
        const int bits = pick(0, 1) == 0 ? 8 : 16;
        const int channels = pick(1, 3);
        // Frame counts from one to many times the width, so that the
        // horizontal step falls on both sides of one pixel.
        const int frames = std::max(1, static_cast<int>(std::exp(std::uniform_real_distribution<double>(0, 10.3)(random))));
        const int width = pick(0, 1) == 0 ? pick(1, 1000)
                                          : static_cast<int>(std::exp(std::uniform_real_distribution<double>(0, 6.9)(random)));
        const int height = pick(0, 9) == 0 ? pick(1, 2) : pick(1, 600);
        auto samples = randomSamples(&random, bits, frames * channels);
        // Now and then a body that ends in part of a frame, as some files do:
        // a range cut to the end of the data holds the whole frames only.
        if (pick(0, 3) == 0) samples.resize(samples.size() + static_cast<std::size_t>(pick(0, channels * bits / 8 - 1)));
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
            std::mt19937 pieces(static_cast<unsigned>(round));
            DrawingKind kind = DrawingKind::kWholeBody;
            const testing::Captured drawn =
                testing::captureStreams([&] { return drawChannel(&c, renderer, channel, 0x123456, &pieces, &kind); });
            ++drawnAs[static_cast<int>(kind)];
            texts[static_cast<int>(renderer)] = drawn.err;
            ASSERT_EQ(drawn.status, 0);
            pictures[static_cast<int>(renderer)] = c.pixelBytes();
        }
        ASSERT_EQ(texts[0], texts[1]);
        ASSERT_TRUE(pictures[0] == pictures[1]);
    }
    // Both ways of the column renderer are held against the reference often.
    EXPECT_GE(drawnAs[static_cast<int>(DrawingKind::kColumns)], 700) << "columns";
    EXPECT_GE(drawnAs[static_cast<int>(DrawingKind::kFrames)], 700) << "frames";
    std::printf("drawn from columns %d times, from frames %d times\n", drawnAs[static_cast<int>(DrawingKind::kColumns)],
                drawnAs[static_cast<int>(DrawingKind::kFrames)]);
}

TEST(ColumnRenderer, DrawsFromColumnSummariesWhileTheyTakeAtMostHalfTheFramesBytes) {
    // A summary takes 12 bytes per column and pictured channel (two in a
    // stereo file, else one). The frame counts and widths give steps a
    // float holds exactly, so that the range spreads over width + 1 columns.
    struct Case {
        int bits;
        int channels;
        int frames;
        int width;
        DrawingKind kind;
    };
    const Case cases[] = {
        // 4 channels of 16 bits, 129 frames (1032 bytes); 1 channel pictured.
        {16, 4, 129, 41, DrawingKind::kColumns},  // 42 columns: 1008 bytes of summaries, twice
        {16, 4, 129, 42, DrawingKind::kColumns},  // 43 columns: 1032 bytes, just as many
        {16, 4, 129, 43, DrawingKind::kFrames},   // 44 columns: 1056 bytes, more
        // Stereo, 16 bits, 4097 frames (16 388 bytes); 2 channels pictured.
        {16, 2, 4097, 340, DrawingKind::kColumns},  // 341 columns: 16 368 bytes, twice
        {16, 2, 4097, 341, DrawingKind::kFrames},   // 342 columns: 16 416 bytes
        // Mono, 8 bits, 4097 frames.
        {8, 1, 4097, 169, DrawingKind::kColumns},  // 170 columns: 4080 bytes, twice
        {8, 1, 4097, 170, DrawingKind::kFrames},   // 171 columns: 4104 bytes
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bits << "-bit, " << c.channels << " channels, " << c.frames
                                          << " frames, " << c.width << " wide");
        const auto samples = randomSamples(&random, c.bits, c.frames * c.channels);
        std::vector<std::uint8_t> pictures[2];
        for (Renderer renderer : kRenderers) {
            Canvas canvas(c.width, 40);
            canvas.setSamples(c.bits, c.channels, samples);
            DrawingKind kind = DrawingKind::kWholeBody;
            ASSERT_EQ(drawChannel(&canvas, renderer, 0, 0x123456, nullptr, &kind), 0);
            if (renderer == Renderer::kColumns) {
                EXPECT_EQ(static_cast<int>(kind), static_cast<int>(c.kind));
            }
            pictures[static_cast<int>(renderer)] = canvas.pixelBytes();
        }
        EXPECT_TRUE(pictures[0] == pictures[1]);
    }
}

}  // namespace
}  // namespace korvane
