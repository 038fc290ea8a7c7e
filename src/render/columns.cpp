#include "render/columns.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "console/console.h"
#include "render/raster.h"
#include "render/scale.h"

namespace korvane {
namespace {

// The smallest and largest level of each pictured channel over a stretch of
// frames.
struct Extremes {
    std::uint16_t low[2];
    std::uint16_t high[2];
};

// Per-lane smallest and largest sample over whole blocks of interleaved
// samples, folded into channels at the end. The lanes are a multiple of two
// wide, so in a two-channel file the even lanes see channel 0 and the odd
// lanes channel 1. Nothing depends on the sample values and every lane index
// is a constant once the inner loop is unrolled, so the compiler keeps the
// lanes in vector registers and uses vector min/max.
constexpr int kLanes = 32;

template <typename T>
void reduceBlocks(const std::uint8_t* p, std::int64_t blocks, int stride, T* low, T* high) {
    T laneLow[kLanes];
    T laneHigh[kLanes];
    for (int l = 0; l < kLanes; ++l) {
        laneLow[l] = std::numeric_limits<T>::max();
        laneHigh[l] = std::numeric_limits<T>::min();
    }
    for (std::int64_t b = 0; b < blocks; ++b) {
        const std::uint8_t* block = p + b * kLanes * static_cast<std::int64_t>(sizeof(T));
        for (int l = 0; l < kLanes; ++l) {
            const T v = loadStored<T>(block + l * sizeof(T));
            laneLow[l] = std::min(laneLow[l], v);
            laneHigh[l] = std::max(laneHigh[l], v);
        }
    }
    for (int l = 0; l < kLanes; ++l) {
        low[l % stride] = std::min(low[l % stride], laneLow[l]);
        high[l % stride] = std::max(high[l % stride], laneHigh[l]);
    }
}

template <typename T>
Extremes reduceFrames(const std::uint8_t* p, std::int64_t frames, const SampleLayout& layout) {
    T low[2] = {std::numeric_limits<T>::max(), std::numeric_limits<T>::max()};
    T high[2] = {std::numeric_limits<T>::min(), std::numeric_limits<T>::min()};
    if (layout.channels <= 2) {
        const int stride = layout.channels == 2 ? 2 : 1;
        const std::int64_t elements = frames * stride;
        const std::int64_t blocks = elements / kLanes;
        reduceBlocks<T>(p, blocks, stride, low, high);
        for (std::int64_t j = blocks * kLanes; j < elements; ++j) {
            const T v = loadStored<T>(p + j * static_cast<std::int64_t>(sizeof(T)));
            low[j % stride] = std::min(low[j % stride], v);
            high[j % stride] = std::max(high[j % stride], v);
        }
    } else {
        // Only channel 0 is pictured: visit it frame by frame.
        for (std::int64_t i = 0; i < frames; ++i) {
            const T v = loadStored<T>(p + i * layout.frameSize);
            low[0] = std::min(low[0], v);
            high[0] = std::max(high[0], v);
        }
    }
    return {{levelOf(low[0]), levelOf(low[1])}, {levelOf(high[0]), levelOf(high[1])}};
}

// The first frame after `frame` whose column lies right of `x`. The column
// of a frame never decreases, so an estimate from x / xStep is corrected by
// a few exact comparisons; this runs once per column, not per frame.
std::int64_t nextColumnStart(const ColumnScan* scan, std::int64_t frame, std::int32_t x) {
    if (scan->xStep <= 0.0f) return scan->frames;
    const double estimate = std::floor(static_cast<double>(x) / static_cast<double>(scan->xStep)) + 1.0;
    std::int64_t next = scan->frames;
    if (estimate < static_cast<double>(scan->frames)) {
        next = std::max(frame + 1, static_cast<std::int64_t>(estimate));
    }
    while (next > frame + 1 && scaled(next - 1, scan->xStep) > x) --next;
    while (next < scan->frames && scaled(next, scan->xStep) <= x) ++next;
    return next;
}

// Opens the column of the frame at `p`, the next one fed.
void startColumn(ColumnScan* scan, const std::uint8_t* p) {
    const std::int32_t x = scaled(scan->frame, scan->xStep);
    scan->runEnd = nextColumnStart(scan, scan->frame, x);
    for (int c = 0; c < scan->channelCount; ++c) {
        const std::uint16_t v = levelAt(scan->layout, p, 0, c);
        scan->current[c] = {x, v, v, v, v};
    }
}

// Takes `count` frames that all lie in the current column.
void takeFrames(ColumnScan* scan, const std::uint8_t* p, std::int64_t count) {
    const Extremes e = scan->layout.bytesPerSample == 1 ? reduceFrames<std::uint8_t>(p, count, scan->layout)
                                                        : reduceFrames<std::int16_t>(p, count, scan->layout);
    for (int c = 0; c < scan->channelCount; ++c) {
        ColumnSummary& s = scan->current[c];
        s.low = std::min(s.low, e.low[c]);
        s.high = std::max(s.high, e.high[c]);
        s.last = levelAt(scan->layout, p, count - 1, c);
    }
    scan->frame += count;
}

}  // namespace

std::int64_t columnCountOf(std::int64_t frames, float xStep) {
    if (frames <= 0) return 0;
    if (xStep >= 1.0f) return frames;
    return std::int64_t{scaled(frames - 1, xStep)} + 1;
}

int beginColumnScan(ColumnScan* scan, const SampleLayout& layout, std::int64_t frames, std::int32_t width,
                    int channelCount) {
    ColumnScan fresh;
    fresh.layout = layout;
    fresh.frames = frames;
    fresh.xStep = xStepFor(width, frames);
    fresh.channelCount = channelCount;
    fresh.columnsHeld = columnCountOf(frames, fresh.xStep);
    for (int c = 0; c < std::min(channelCount, kPicturedChannels) && fresh.columnsHeld > 0; ++c) {
        fresh.columns[c] = allocateArray<ColumnSummary>(fresh.columnsHeld);
        if (fresh.columns[c] == nullptr) {
            *scan = ColumnScan{};
            sayErr(text::kNoMemory);
            return -1;
        }
    }
    *scan = std::move(fresh);
    return 0;
}

void feedColumnScan(ColumnScan* scan, const std::uint8_t* frames, std::int64_t count) {
    while (count > 0) {
        if (scan->frame == scan->runEnd) startColumn(scan, frames);
        const std::int64_t take = std::min(count, scan->runEnd - scan->frame);
        takeFrames(scan, frames, take);
        frames += take * scan->layout.frameSize;
        count -= take;
        if (scan->frame == scan->runEnd) {
            if (scan->columnCount == scan->columnsHeld) internalFault("more pixel columns than were counted");
            for (int c = 0; c < scan->channelCount; ++c) scan->columns[c][scan->columnCount] = scan->current[c];
            ++scan->columnCount;
        }
    }
}

void traceColumns(ConvRecord* record, const ColumnScan& scan, int channel, std::int32_t colour) {
    const float yScale = yScaleFor(record->height, record->bitsPerSample / 8);
    const ColumnSummary* columns = scan.columns[channel].get();
    Segment crossing{0, 0, 0, 0};
    for (std::int64_t k = 0; k < scan.columnCount; ++k) {
        const ColumnSummary& column = columns[k];
        // The segment that crosses into this column from the previous one is
        // drawn exactly; within the column the segments between its frames
        // are vertical and together cover the rows from its lowest to its
        // highest level. The first frame's one-point segment lies in there.
        crossing.x1 = column.x;
        crossing.y1 = scaled(column.first, yScale);
        if (k > 0) drawLineClipped(record, &crossing, colour);
        fillColumn(record, column.x, scaled(column.low, yScale), scaled(column.high, yScale), colour);
        crossing.x0 = column.x;
        crossing.y0 = scaled(column.last, yScale);
    }
}

}  // namespace korvane
