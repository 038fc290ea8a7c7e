// The pictures a conversion makes: which channels, under which names, in
// which colours, and the order of preparing, drawing, writing and releasing
// each one.
#pragma once

#include "conv_record/conv_record.h"

namespace korvane {

// How a channel's trace is drawn. Both give the same pixels: the column
// renderer reads only the frames of the range, a buffer at a time, and draws
// a few numbers per pixel column; the reference tracer holds the whole
// "data" body in memory and draws one segment per frame, the slow
// definition the column renderer is checked against.
enum class Renderer { kColumns, kReference };

// Makes monoWave.bmp, or leftWave.bmp and rightWave.bmp for a two-channel
// file, from the record's sample source, which it releases once every sample
// the pictures need has been taken. Returns 0 when every picture is written,
// -1 at the first failure.
int makeChannelImages(ConvRecord* record, Renderer renderer = Renderer::kColumns);

}  // namespace korvane
