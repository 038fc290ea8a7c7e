// The pictures a conversion makes: which channels, under which names, in
// which colours, and the order of preparing, drawing, writing and releasing
// each one.
#pragma once

#include "conv_record/conv_record.h"
#include "render/renderer.h"

namespace korvane {

// Makes monoWave.bmp, or leftWave.bmp and rightWave.bmp for a two-channel
// file, from the record's sample source, which it releases once every sample
// the pictures need has been taken. Returns 0 when every picture is written,
// -1 at the first failure.
int makeChannelImages(ConvRecord* record, Renderer renderer = Renderer::kColumns);

}  // namespace korvane
