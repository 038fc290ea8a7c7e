// The "data" body as the reader hands it over: where its frames lie, and how
// to read them. The drawing takes its frames through readSamples and never
// touches the input file itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "file_io/file_io.h"
#include "memory/memory.h"

namespace korvane {

// A body held in memory, as a stream that cannot seek delivered it: in
// blocks, each taken as its bytes arrive, so that a size the stream declares
// but does not deliver never sizes an allocation, and no block is ever grown
// and copied. A run holds it in blocks of a mebibyte; the tests take smaller
// ones, so that their reads cross blocks.
inline constexpr std::int64_t kHeldBlockBytes = std::int64_t{1} << 20;

struct HeldBody {
    std::unique_ptr<HeapArray<std::uint8_t>[]> blocks;  // each blockBytes long, the last one the rest
    std::int64_t blockBytes = kHeldBlockBytes;
    std::int64_t size = 0;
};

// The body lies in the open input file (the usual case: only the frames a
// picture needs are read from it), or in memory, when the input was a
// stream that cannot seek: then `held` is the body alone. An empty source
// holds neither.
struct SampleSource {
    OwnedFile file;                // the input, left open for reading
    HeldBody held;                 // the body, when it is held in memory
    std::int64_t offset = 0;       // where the body starts in the file; 0 when held
    std::int64_t size = 0;         // the body's length in bytes
    std::int64_t nextRead = -1;    // where in the body the file stands, -1 when unknown
};

// Copies `count` bytes of the body, starting `at` bytes into it. Returns 0,
// or -1 after the reading-failed text when the source no longer holds them.
int readSamples(SampleSource* source, std::int64_t at, std::uint8_t* out, std::size_t count);

}  // namespace korvane
