// The column renderer: the pixels of the reference tracer, drawn from a few
// numbers per pixel column instead of one segment per frame.
//
// When many frames fall into one column, the segments between them are
// vertical, so together they cover one run of rows, from the lowest to the
// highest level in the column (rows never decrease with the level). What
// joins two columns is the one segment from the last frame of the first to
// the first frame of the next, drawn exactly. So a column needs only its
// smallest, largest, first and last level, which a scan gathers from the
// frames as they are fed to it, in pieces of any size.
#pragma once

#include <cstdint>

#include "conv_record/conv_record.h"
#include "memory/memory.h"
#include "render/samples.h"

namespace korvane {

// What the frames that share one pixel column contribute to a channel's
// trace, as levels (0 to 255, or 0 to 65535).
struct ColumnSummary {
    std::int32_t x;
    std::uint16_t low;
    std::uint16_t high;
    std::uint16_t first;
    std::uint16_t last;
};

// A scan over the frames of a range for the pictured channels: channel 0,
// and channel 1 when `channelCount` is 2. The summaries of the finished
// columns are held in arrays taken once, of exactly the number of columns
// the range spreads over.
// (clang-tidy 14 takes the loop variable __i0 that the compiler names in
// the implicit copy of `current` for one declared here.)
inline constexpr int kPicturedChannels = 2;

struct ColumnScan {  // NOLINT(bugprone-reserved-identifier)
    SampleLayout layout{};
    std::int64_t frames = 0;    // frames in the range
    float xStep = 0.0f;
    int channelCount = 1;
    std::int64_t frame = 0;     // the next frame to be fed
    std::int64_t runEnd = 0;    // the first frame of the next column
    ColumnSummary current[kPicturedChannels]{};
    HeapArray<ColumnSummary> columns[kPicturedChannels];  // the finished columns, per channel
    std::int64_t columnCount = 0;         // finished so far
    std::int64_t columnsHeld = 0;         // room in each array
};

// The pixel columns `frames` frames fall into: each frame its own column
// when a step is a pixel or more, otherwise every column from 0 to the
// last frame's, since the column of a frame grows by at most one.
std::int64_t columnCountOf(std::int64_t frames, float xStep);

// Starts a scan over `frames` frames spread across `width` columns. Returns
// 0, or -1 after the memory text when its summaries cannot be held.
int beginColumnScan(ColumnScan* scan, const SampleLayout& layout, std::int64_t frames, std::int32_t width,
                    int channelCount);

// Feeds the next `count` frames of the range, in order.
void feedColumnScan(ColumnScan* scan, const std::uint8_t* frames, std::int64_t count);

// Draws one channel from the scan's finished columns into the prepared
// picture. The range was decided, and its texts printed, by the caller; the
// columns hold all this needs of it.
void traceColumns(ConvRecord* record, const ColumnScan& scan, int channel, std::int32_t colour);

}  // namespace korvane
