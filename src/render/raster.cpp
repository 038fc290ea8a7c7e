#include "render/raster.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace korvane {
namespace {

bool fits32(std::int64_t v) {
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// A segment walked along its longer (major) axis.
struct Walk {
    bool xMajor;
    std::int64_t major;      // steps along the major axis
    std::int64_t minor;      // length along the minor axis
    std::int64_t majorStep;  // -1 or +1
    std::int64_t minorStep;
    std::int64_t majorStart;
    std::int64_t minorStart;
};

// 64-bit throughout: the error term grows by twice a length, which can
// exceed 32 bits for coordinates far outside the picture.
Walk walkOf(const Segment* s) {
    const std::int64_t dx = std::int64_t{s->x1} - s->x0;
    const std::int64_t dy = std::int64_t{s->y1} - s->y0;
    const bool xMajor = std::abs(dx) > std::abs(dy);
    const std::int64_t majorDelta = xMajor ? dx : dy;
    const std::int64_t minorDelta = xMajor ? dy : dx;
    return {xMajor,
            std::abs(majorDelta),
            std::abs(minorDelta),
            majorDelta < 0 ? -1 : 1,
            minorDelta < 0 ? -1 : 1,
            xMajor ? s->x0 : s->y0,
            xMajor ? s->y0 : s->x0};
}

// The walk's state after `done` steps: the minor offset is done * minor /
// major rounded half up, floor((2 * done * minor + major) / (2 * major)),
// and the error term is what is left of it. The ends are 32-bit
// coordinates, so done <= major < 2^32 and minor < 2^32: done * minor fits
// 64 unsigned bits, though twice it may not. With done * minor = q * major +
// r (0 <= r < major) the offset is q, plus one when 2r >= major.
void stateAfter(const Walk& w, std::int64_t done, std::int64_t* offset, std::int64_t* error) {
    *offset = 0;
    *error = 0;  // a walk of one point never steps
    if (w.major == 0) return;
    const std::uint64_t product = static_cast<std::uint64_t>(done) * static_cast<std::uint64_t>(w.minor);
    const auto q = static_cast<std::int64_t>(product / static_cast<std::uint64_t>(w.major));
    const auto r = static_cast<std::int64_t>(product % static_cast<std::uint64_t>(w.major));
    const bool roundsUp = 2 * r >= w.major;
    *offset = q + (roundsUp ? 1 : 0);
    *error = -w.major + 2 * r - (roundsUp ? 2 * w.major : 0);
}

}  // namespace

void drawLine(ConvRecord* record, const Segment* segment, std::int32_t colour) {
    const Walk w = walkOf(segment);
    std::int64_t a = w.majorStart;
    std::int64_t b = w.minorStart;
    std::int64_t error = -w.major;
    for (std::int64_t i = 0; i <= w.major; ++i) {
        const std::int64_t x = w.xMajor ? a : b;
        const std::int64_t y = w.xMajor ? b : a;
        // A point beyond the 32-bit coordinates lies outside any picture.
        if (fits32(x) && fits32(y)) putPixel(record, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), colour);
        a += w.majorStep;
        error += 2 * w.minor;
        if (error >= 0) {
            b += w.minorStep;
            error -= 2 * w.major;
        }
    }
}

void drawLineClipped(ConvRecord* record, const Segment* segment, std::int32_t colour) {
    const std::int64_t width = record->infoHeader.biWidth;
    const std::int64_t height = record->infoHeader.biHeight;
    if (width <= 0 || height <= 0) return;
    const Walk w = walkOf(segment);
    const std::int64_t majorLimit = w.xMajor ? width : height;
    // The steps whose major coordinate lies inside the picture.
    std::int64_t first = 0;
    std::int64_t last = w.major;
    if (w.majorStep > 0) {
        first = std::max<std::int64_t>(first, -w.majorStart);
        last = std::min<std::int64_t>(last, majorLimit - 1 - w.majorStart);
    } else {
        first = std::max<std::int64_t>(first, w.majorStart - (majorLimit - 1));
        last = std::min<std::int64_t>(last, w.majorStart);
    }
    if (first > last) return;

    std::int64_t offset = 0;
    std::int64_t error = 0;
    stateAfter(w, first, &offset, &error);
    std::int64_t a = w.majorStart + w.majorStep * first;
    std::int64_t b = w.minorStart + w.minorStep * offset;
    // Along the minor axis the walk stays between the ends, 32-bit
    // coordinates; putPixel drops the points outside the picture.
    for (std::int64_t i = first; i <= last; ++i) {
        const auto x = static_cast<std::int32_t>(w.xMajor ? a : b);
        const auto y = static_cast<std::int32_t>(w.xMajor ? b : a);
        putPixel(record, x, y, colour);
        a += w.majorStep;
        error += 2 * w.minor;
        if (error >= 0) {
            b += w.minorStep;
            error -= 2 * w.major;
        }
    }
}

void fillColumn(ConvRecord* record, std::int32_t x, std::int32_t low, std::int32_t high, std::int32_t colour) {
    if (x < 0 || x >= record->infoHeader.biWidth) return;
    const std::int32_t from = std::max<std::int32_t>(low, 0);
    const std::int32_t to = std::min<std::int32_t>(high, record->infoHeader.biHeight - 1);
    for (std::int32_t y = from; y <= to; ++y) putPixel(record, x, y, colour);
}

}  // namespace korvane
