// File access with 64-bit positions on every system.
//
// A WAVE file can be larger than 2 GiB, and on Windows `long` is 32 bits, so
// the positions korvane computes never pass through fseek/ftell. This module
// is the only place that knows how each system spells 64-bit seeking.
#pragma once

#include <cstdint>
#include <cstdio>

namespace korvane {

// Opens for binary reading, or for binary writing with truncation.
std::FILE* openForReading(const char* name);
std::FILE* openForWriting(const char* name);

// Moves to `position` bytes from the start of the file. Returns 0 or -1 (for
// example on a pipe, which cannot seek).
int seekTo(std::FILE* stream, std::int64_t position);

// The current position, or -1 when the stream cannot tell it.
std::int64_t tellPosition(std::FILE* stream);

// The length of the file behind `stream`, measured by seeking to its end and
// back; -1 when the stream cannot seek. The position is left unchanged.
std::int64_t measureSize(std::FILE* stream);

}  // namespace korvane
