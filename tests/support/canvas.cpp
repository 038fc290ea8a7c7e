#include "support/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "bitmap/bitmap.h"
#include "render/columns.h"
#include "render/range.h"
#include "render/samples.h"
#include "render/trace.h"

namespace korvane::testing {

Canvas::Canvas(int width, int height) {
    record.width = width;
    record.height = height;
    record.bitsPerSample = 8;
    record.channels = 1;
    record.bytesPerSec = 1;
    EXPECT_EQ(prepareImage(&record), 0);
}

Canvas::~Canvas() {
    record.samples = nullptr;  // owned by `samples`
    releaseRecord(&record);
}

void Canvas::setSamples(int bits, int channels, std::vector<std::uint8_t> bytes) {
    samples = std::move(bytes);
    record.bitsPerSample = static_cast<std::uint16_t>(bits);
    record.channels = static_cast<std::uint16_t>(channels);
    record.samples = samples.data();
    record.dataSize = static_cast<std::int32_t>(samples.size());
    record.bytesPerSec = 1;
    record.startSec = 0;
    record.lengthSec = static_cast<float>(samples.size());
}

std::set<Point> Canvas::drawn() const {
    std::set<Point> points;
    for (int y = 0; y < record.height; ++y) {
        for (int x = 0; x < record.width; ++x) {
            const std::uint8_t* p = record.pixels + y * record.rowStride + 3 * x;
            if (p[0] != 0xFF || p[1] != 0xFF || p[2] != 0xFF) points.insert({x, y});
        }
    }
    return points;
}

std::vector<std::uint8_t> Canvas::pixelBytes() const {
    return std::vector<std::uint8_t>(record.pixels, record.pixels + record.rowStride * record.height);
}

const char* nameOf(Renderer renderer) { return renderer == Renderer::kReference ? "reference" : "columns"; }

int drawChannel(Canvas* canvas, Renderer renderer, int channel, std::int32_t colour, std::mt19937* pieces) {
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

}  // namespace korvane::testing
