// The input as the chunk walk reads it: a file, which seeks, or a stream that
// cannot seek (a pipe), read once from its start. A stream keeps the last
// few bytes it delivered, so that the walk can step back over them as it
// does in a file; only a "data" body is held whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "file_io/file_io.h"
#include "file_io/sample_source.h"

namespace korvane {

// How far back of the bytes a stream has delivered the walk may step. The
// walk says at compile time why this is enough; a step further back is a
// fault of the walk, and stops the program.
inline constexpr std::size_t kLookBackBytes = 16;

struct InputSource {
    OwnedFile file;
    std::int64_t size = -1;     // the file's length; -1 for a stream
    std::int64_t position = 0;  // where the walk stands
    std::int64_t streamed = 0;  // the bytes a stream has delivered so far
    std::uint8_t recent[kLookBackBytes] = {};  // its last ones: byte i at i % kLookBackBytes
};

// Opens `name` and learns whether it seeks. Returns 0, or -1 when it cannot
// be opened (a folder cannot); nothing is printed.
int openInput(const char* name, InputSource* input);

bool isStream(const InputSource* input);

// Reads up to `count` bytes at the input's position and advances it. A
// stream first gives back the bytes the walk has stepped back over.
std::size_t readBytes(InputSource* input, std::uint8_t* out, std::size_t count);

// Moves to an absolute position; past the end is allowed and leaves nothing
// more to read. A stream goes forward by reading, and back only over the
// bytes it keeps.
void moveTo(InputSource* input, std::int64_t position);

// Reads the next `size` bytes of a stream into memory, in blocks of
// `blockBytes` (at least one) taken one at a time as they arrive, and leaves
// them in `body` (whatever it held goes only then: the caller lets an
// earlier body go first). Returns 0, or -1 after the memory text (a block
// not obtained) or the reading-failed text (the stream ended first); `body`
// is then left as it was.
int holdBody(InputSource* input, std::int64_t size, HeldBody* body, std::int64_t blockBytes = kHeldBlockBytes);

}  // namespace korvane
