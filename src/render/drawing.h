// What a run's pictures are drawn from, and each channel drawn from it.
//
// Every sample the pictures need is taken from the "data" body in one pass,
// before the first picture is made (the input may carry a picture's name,
// and is closed before any picture is written). How they are kept depends on
// the renderer and on how the range falls across the picture:
// - the reference tracer holds the whole body and draws one segment per
//   frame, selecting the range itself for each picture;
// - the column renderer decides the range once, and keeps a summary of the
//   frames of each pixel column, which pays when columns hold many frames
//   each; where they would hold only a few, the summaries would outweigh the
//   frames themselves, and it keeps the range's frames and draws their
//   segments instead.
// Either way the pictures are the same, byte for byte.
#pragma once

#include <cstdint>

#include "conv_record/conv_record.h"
#include "file_io/sample_source.h"
#include "memory/memory.h"
#include "render/columns.h"
#include "render/range.h"
#include "render/renderer.h"

namespace korvane {

enum class DrawingKind {
    kWholeBody,  // the reference tracer's: the whole body in the record's `samples`
    kColumns,    // the column summaries of the range
    kFrames,     // the range's frames themselves
};

struct Drawing {
    DrawingKind kind = DrawingKind::kColumns;
    ByteRange range;            // decided once (column renderer)
    ColumnScan scan;            // kColumns
    HeapArray<std::uint8_t> frames;  // kFrames
    std::int64_t frameCount = 0;     // kFrames
};

// Takes from `source` every sample the pictures need, for `renderer`,
// reading at most `pieceBytes` bytes at a time (at least one frame).
// Returns 0, or -1 after the memory or reading-failed text.
int gatherDrawing(ConvRecord* record, Renderer renderer, SampleSource* source, std::int64_t pieceBytes,
                  Drawing* drawing);

// Draws `channel` (0, or 1 in a two-channel file) into the prepared picture
// in `colour`, after the range's texts on the standard error stream.
// Returns 0, or -1 after its text when the range is rejected; nothing is
// drawn then.
int drawChannel(ConvRecord* record, const Drawing& drawing, int channel, std::int32_t colour);

}  // namespace korvane
