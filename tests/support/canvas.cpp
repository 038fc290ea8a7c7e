/*
 * Builds a small white image and wave samples in memory, draws one channel through a chosen
 * renderer, and reads the pixels back for comparison. Samples must be set before drawing; each
 * draw passes them through a scratch file into held blocks, then gathers and draws. Drawings
 * accumulate in the same record, since nothing here clears the pixels between calls.
 */
#include "support/canvas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "bitmap/bitmap.h"
#include "file_io/input_source.h"
#include "support/scratch_dir.h"
#include "support/wave_builder.h"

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
    // At one byte per second, seconds equal byte offsets, so a start of 0 and a length of size()
    // cover all the data: 12 bytes last 12 seconds.
    record.bytesPerSec = 1;
    record.startSec = 0;
    record.lengthSec = static_cast<float>(samples.size());
}

std::set<Point> Canvas::drawn() const {
    std::set<Point> points;
    for (int y = 0; y < record.height; ++y) {
        for (int x = 0; x < record.width; ++x) {
            const std::uint8_t* p = record.pixels.get() + y * record.rowStride + 3 * x;
            // Any channel below 0xFF counts as drawn, so a line in pure white would go unnoticed.
            if (p[0] != 0xFF || p[1] != 0xFF || p[2] != 0xFF) points.insert({x, y});
        }
    }
    return points;
}

std::vector<std::uint8_t> Canvas::pixelBytes() const {
    const std::uint8_t* p = record.pixels.get();
    // Whole strides are copied, so any row padding is compared too.
    return std::vector<std::uint8_t>(p, p + record.rowStride * record.height);
}

const char* nameOf(Renderer renderer) { return renderer == Renderer::kReference ? "reference" : "columns"; }

SampleSource heldSource(const std::vector<std::uint8_t>& bytes, std::int64_t blockBytes) {
    const ScratchDir dir;
    const std::filesystem::path file = dir / "body";
    writeFile(file, bytes);
    SampleSource source;
    InputSource input;
    EXPECT_EQ(openInput(file.string().c_str(), &input), 0);
    input.size = -1;  // read once from its start, as a pipe is
    source.size = static_cast<std::int64_t>(bytes.size());
    EXPECT_EQ(holdBody(&input, source.size, &source.held, blockBytes), 0);
    return source;
}

int drawChannel(Canvas* canvas, Renderer renderer, int channel, std::int32_t colour, std::mt19937* pieces,
                DrawingKind* kind) {
    std::int64_t pieceBytes = static_cast<std::int64_t>(canvas->samples.size());
    std::int64_t blockBytes = kHeldBlockBytes;
    if (pieces != nullptr) {
        // A remainder of 5 gives most = 32 and pieces of 1 to 32 bytes; the largest possible is
        // 4096. Picking the power first favours small pieces.
        const std::int64_t most = std::int64_t{1} << ((*pieces)() % 13);
        pieceBytes = 1 + static_cast<std::int64_t>((*pieces)() % most);
        blockBytes = 1 + static_cast<std::int64_t>((*pieces)() % 64);
    }
    SampleSource source = heldSource(canvas->samples, blockBytes);
    Drawing drawing;
    // On failure, kind keeps its old value.
    if (gatherDrawing(&canvas->record, renderer, &source, pieceBytes, &drawing) != 0) return -1;
    if (kind != nullptr) *kind = drawing.kind;
    return korvane::drawChannel(&canvas->record, drawing, channel, colour);
}

}  // namespace korvane::testing
