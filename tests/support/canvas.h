// A prepared white picture over samples held by the test, and a channel
// drawn into it by either renderer, for the tests of src/render.
#pragma once

#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "conv_record/conv_record.h"
#include "render/renderer.h"

namespace korvane::testing {

using Point = std::pair<int, int>;

class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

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

// Draws one channel of the canvas's range with one renderer, as a run does:
// the reference tracer selects the range itself; for the column renderer the
// range is decided once, its frames are fed to a column scan in pieces (of
// random sizes when `pieces` is given, else all at once), and its texts are
// printed before the columns are drawn. Returns 0, or -1 when the range is
// rejected.
int drawChannel(Canvas* canvas, Renderer renderer, int channel, std::int32_t colour,
                std::mt19937* pieces = nullptr);

}  // namespace korvane::testing
