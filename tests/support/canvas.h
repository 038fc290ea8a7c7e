// A prepared white picture over samples held by the test, and a channel
// drawn into it by either renderer, for the tests of src/render.
#pragma once

#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "conv_record/conv_record.h"
#include "file_io/sample_source.h"
#include "render/drawing.h"
#include "render/renderer.h"

namespace korvane::testing {

using Point = std::pair<int, int>;

class Canvas {
public:
    Canvas(int width, int height);

    // Gives the picture `bytes` as its "data" body, at one byte per second,
    // so that seconds are byte offsets; the range is the whole body.
    void setSamples(int bits, int channels, std::vector<std::uint8_t> bytes);

    // The coloured pixels, as (x, y) with y counted from the bottom row.
    std::set<Point> drawn() const;

    std::vector<std::uint8_t> pixelBytes() const;

    ConvRecord record;
    std::vector<std::uint8_t> samples;
};

// Both renderers, and their names for test messages.
inline constexpr Renderer kRenderers[] = {Renderer::kReference, Renderer::kColumns};
const char* nameOf(Renderer renderer);

// The bytes as a sample source that holds them in memory in blocks of
// `blockBytes`, as the reader hands over the body of a stream: they are read
// by the reader's own code from a stream over a temporary file.
SampleSource heldSource(const std::vector<std::uint8_t>& bytes, std::int64_t blockBytes = kHeldBlockBytes);

// Draws one channel of the canvas's range with one renderer, as a run does
// (gatherDrawing, then drawChannel): its samples are taken from a source
// that holds them. When `pieces` is given, they are held in small blocks of
// one random size (1 to 64 bytes) and read in pieces of another (mostly
// small, some of one byte, some of thousands), so that the reads cross
// blocks; else in blocks of a run's size, all at once. Returns 0, or -1 when
// the range is rejected. The kind of drawing the run chose is left in
// `kind` when given.
int drawChannel(Canvas* canvas, Renderer renderer, int channel, std::int32_t colour,
                std::mt19937* pieces = nullptr, DrawingKind* kind = nullptr);

}  // namespace korvane::testing
