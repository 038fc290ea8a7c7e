// The directory a fuzz target works in, the tests' own (tests/support): made
// fresh under the system's temporary directory on first use and removed with
// its files at exit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "support/scratch_dir.h"

namespace korvane::fuzz {

using testing::ScratchDir;

// Replaces `path` with `size` bytes; aborts when it cannot, as the target
// would otherwise test nothing.
inline void writeWhole(const char* path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
        std::perror(path);
        std::abort();
    }
}

}  // namespace korvane::fuzz
