// Turning a time range into frames, frames into pixel coordinates, and
// coordinates into coloured pixels.
//
// Two renderers draw a channel. The reference renderer (traceChannel8/16)
// draws one line segment per frame, exactly as the picture is defined. The
// column renderer reduces the frames that fall into each pixel column to
// their smallest, largest, first and last sample while it reads them, and
// then draws the same pixels from those few values; it is what a run uses,
// and it is tested against the reference.
#pragma once

#include <cstdint>
#include <vector>

#include "conv_record/conv_record.h"

namespace korvane {

// Selects the byte range of the "data" body to draw, rounded to whole
// frames and cut to the end of the data. Prints the failure texts and the
// clamping notices. Returns 0 or -1.
int selectRange(ConvRecord* record, std::int32_t* startByte, std::int32_t* byteCount);

// The reference renderer: draws one channel of the selected range from the
// samples held in memory. Returns 0, or -1 when the range is rejected.
int traceChannel8(ConvRecord* record, int channel, std::int32_t colour);
int traceChannel16(ConvRecord* record, int channel, std::int32_t colour);

// Stores one pixel; -1 when (x, y) lies outside the picture.
int putPixel(ConvRecord* record, std::int32_t x, std::int32_t y, std::int32_t colour);

// Draws a segment, both end points included, dropping the points outside the
// picture.
void drawLine(ConvRecord* record, const Segment* segment, std::int32_t colour);

// What the frames that share one pixel column contribute to a channel's
// trace. Sample values are shifted to start at 0 (0..255 or 0..65535).
struct ColumnSummary {
    std::int32_t x;
    std::uint16_t low;
    std::uint16_t high;
    std::uint16_t first;
    std::uint16_t last;
};

// The summaries of the channels that the pictures draw: channel 0, and
// channel 1 for a two-channel file.
struct ChannelColumns {
    int channelCount = 0;
    std::vector<ColumnSummary> columns[2];
};

// Reads the frames of the selected range, through a small buffer when the
// data is left in the file, and summarises them column by column for every
// pictured channel. Prints nothing unless reading fails. Closes the input.
// Returns 0 or -1.
int gatherColumns(ConvRecord* record, ChannelColumns* gathered);

// The column renderer: draws one channel from its summaries. Selects the
// range like the reference renderer, with the same texts and outcome.
int traceColumns(ConvRecord* record, const std::vector<ColumnSummary>& columns, std::int32_t colour);

}  // namespace korvane
