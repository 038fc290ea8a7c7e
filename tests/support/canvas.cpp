#include "support/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "bitmap/bitmap.h"

namespace korvane::testing {

Canvas::Canvas(int width, int height) {
    record.width = width;
    record.height = height;
    record.bitsPerSample = 8;
    record.channels = 1;
    record.bytesPerSec = 1;
    EXPECT_EQ(prepareImage(&record), 0);
}

void Canvas::setSamples(int bits, int channels, std::vector<std::uint8_t> bytes) {
    samples = std::move(bytes);
    record.bitsPerSample = static_cast<std::uint16_t>(bits);
    record.channels = static_cast<std::uint16_t>(channels);
    record.dataSize = static_cast<std::int32_t>(samples.size());
    record.bytesPerSec = 1;
    record.startSec = 0;
    record.lengthSec = static_cast<float>(samples.size());
}

std::set<Point> Canvas::drawn() const {
    std::set<Point> points;
    for (int y = 0; y < record.height; ++y) {
        for (int x = 0; x < record.width; ++x) {
            const std::uint8_t* p = record.pixels.get() + y * record.rowStride + 3 * x;
            if (p[0] != 0xFF || p[1] != 0xFF || p[2] != 0xFF) points.insert({x, y});
        }
    }
    return points;
}

std::vector<std::uint8_t> Canvas::pixelBytes() const {
    const std::uint8_t* p = record.pixels.get();
    return std::vector<std::uint8_t>(p, p + record.rowStride * record.height);
}

const char* nameOf(Renderer renderer) { return renderer == Renderer::kReference ? "reference" : "columns"; }

SampleSource heldSource(const std::vector<std::uint8_t>& bytes) {
    SampleSource source;
    const auto size = static_cast<std::int64_t>(bytes.size());
    const std::int64_t blocks = (size + kHeldBlockBytes - 1) / kHeldBlockBytes;
    source.held.blocks.reset(new HeapArray<std::uint8_t>[static_cast<std::size_t>(blocks)]);
    for (std::int64_t k = 0; k < blocks; ++k) {
        const std::int64_t length = std::min(kHeldBlockBytes, size - k * kHeldBlockBytes);
        source.held.blocks[static_cast<std::size_t>(k)] = allocateBytes(length);
        std::memcpy(source.held.blocks[static_cast<std::size_t>(k)].get(), bytes.data() + k * kHeldBlockBytes,
                    static_cast<std::size_t>(length));
    }
    source.held.size = size;
    source.size = size;
    return source;
}

int drawChannel(Canvas* canvas, Renderer renderer, int channel, std::int32_t colour, std::mt19937* pieces,
                DrawingKind* kind) {
    std::int64_t pieceBytes = static_cast<std::int64_t>(canvas->samples.size());
    if (pieces != nullptr) {
        const std::int64_t most = std::int64_t{1} << ((*pieces)() % 13);
        pieceBytes = 1 + static_cast<std::int64_t>((*pieces)() % most);
    }
    SampleSource source = heldSource(canvas->samples);
    Drawing drawing;
    if (gatherDrawing(&canvas->record, renderer, &source, pieceBytes, &drawing) != 0) return -1;
    if (kind != nullptr) *kind = drawing.kind;
    return korvane::drawChannel(&canvas->record, drawing, channel, colour);
}

}  // namespace korvane::testing
