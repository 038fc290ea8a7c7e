// Raster drawing into the picture being made: single pixels, line segments,
// and the two shortcuts the column renderer draws with. Points outside the
// picture are dropped, never moved inside.
#pragma once

#include <cstdint>

#include "conv_record/conv_record.h"

namespace korvane {

// Stores one pixel: blue, green, red at y * rowStride + 3 * x, row 0 being
// the bottom row; -1 when (x, y) lies outside the picture. Inline: the
// reference tracer stores every pixel of every segment through it.
inline int putPixel(ConvRecord* record, std::int32_t x, std::int32_t y, std::int32_t colour) {
    if (x < 0 || x > record->infoHeader.biWidth - 1) return -1;
    if (y < 0 || y > record->infoHeader.biHeight - 1) return -1;
    std::uint8_t* p = record->pixels.get() + static_cast<std::int64_t>(y) * record->rowStride + 3 * static_cast<std::int64_t>(x);
    p[0] = static_cast<std::uint8_t>(colour);
    p[1] = static_cast<std::uint8_t>(colour >> 8);
    p[2] = static_cast<std::uint8_t>(colour >> 16);
    return 0;
}

// Draws a segment, both end points included: a walk along the longer axis
// whose error term steps the shorter one when it reaches 0, so an exact half
// steps away from the start.
void drawLine(ConvRecord* record, const Segment* segment, std::int32_t colour);

// Stores exactly the pixels drawLine stores for the same segment, but visits
// only the steps of the walk that lie inside the picture.
void drawLineClipped(ConvRecord* record, const Segment* segment, std::int32_t colour);

// Rows low to high of column x, clipped to the picture.
void fillColumn(ConvRecord* record, std::int32_t x, std::int32_t low, std::int32_t high, std::int32_t colour);

}  // namespace korvane
