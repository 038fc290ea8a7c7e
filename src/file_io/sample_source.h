// The "data" body as the reader hands it over: where its frames lie, and how
// to read and release them. The drawing takes its frames through these
// functions and never touches the input file itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace korvane {

// The body lies in the open input file (the usual case: only the frames a
// picture needs are read from it), or in memory, when the input was a
// stream that cannot seek: then `held` is the body alone.
struct SampleSource {
    std::FILE* file = nullptr;     // the input, left open for reading
    std::uint8_t* held = nullptr;  // the body, when it is held in memory
    std::int64_t offset = 0;       // where the body starts in the file; 0 when held
    std::int64_t size = 0;         // the body's length in bytes
    std::int64_t nextRead = -1;    // where in the body the file stands, -1 when unknown
};

// Copies `count` bytes of the body, starting `at` bytes into it. Returns 0,
// or -1 after the reading-failed text when the source no longer holds them.
int readSamples(SampleSource* source, std::int64_t at, std::uint8_t* out, std::size_t count);

// Closes the file or frees the memory; the source is then empty. Safe to call
// on an empty source.
void releaseSource(SampleSource* source);

}  // namespace korvane
