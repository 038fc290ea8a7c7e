// The reference tracer: one line segment per frame of the selected range,
// from samples held in memory. It is the picture's definition, kept as
// simple as it reads; the column renderer that a run uses is checked
// against it.
#pragma once

#include <cstdint>

#include "conv_record/conv_record.h"
#include "render/samples.h"

namespace korvane {

// Draws one channel of the selected range across the prepared picture from
// `samples`, 8-bit or 16-bit. Returns 0, or -1 when the range is rejected;
// then nothing is drawn.
int traceChannel8(ConvRecord* record, int channel, std::int32_t colour);
int traceChannel16(ConvRecord* record, int channel, std::int32_t colour);

// The same segments for `count` frames of a decided range, held at
// `frames`: what the column renderer draws when its columns would hold only
// a few frames each, and so save nothing. Such segments are a few pixels
// long, and lie no more than a pixel or two outside the picture.
void traceFrames(ConvRecord* record, const SampleLayout& layout, const std::uint8_t* frames, std::int64_t count,
                 int channel, std::int32_t colour);

}  // namespace korvane
