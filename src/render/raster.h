// Raster drawing into the picture being made: single pixels, line segments,
// and the two shortcuts the column renderer draws with. Points outside the
// picture are dropped, never moved inside.
#pragma once

#include <cstdint>

#include "conv_record/conv_record.h"

namespace korvane {

// Stores one pixel; -1 when (x, y) lies outside the picture.
int putPixel(ConvRecord* record, std::int32_t x, std::int32_t y, std::int32_t colour);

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
