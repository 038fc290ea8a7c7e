// The two ways a channel's trace is drawn.
#pragma once

namespace korvane {

// Both give the same pixels: the column renderer reads only the frames of
// the range, a buffer at a time, and draws a few numbers per pixel column;
// the reference tracer holds the whole "data" body in memory and draws one
// segment per frame, the slow definition the column renderer is checked
// against.
enum class Renderer { kColumns, kReference };

}  // namespace korvane
