// Memory that frees itself, and allocations that say when they fail.
//
// Every buffer whose size an input decides (a "data" body, the frames of a
// range, a picture, the column summaries) is taken with allocateArray: one
// checked allocation of exactly the size asked for, null when the system has
// none to give, so that the caller prints the memory text and returns -1.
// Nothing here throws, and no buffer is ever grown by doubling. The owner is
// a unique_ptr that frees the buffer whichever way its scope is left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <type_traits>

namespace korvane {

struct FreeMemory {
    void operator()(void* p) const noexcept { std::free(p); }
};

// An array of plain values, owned; null when empty or not obtained.
template <typename T>
using HeapArray = std::unique_ptr<T[], FreeMemory>;

// `count` values of a plain type, uninitialised, or null when the size does
// not fit the address space or the system cannot give it. A count of 0 gives
// null too: there is nothing to hold.
template <typename T>
HeapArray<T> allocateArray(std::int64_t count) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "only plain values live in malloc'd memory");
    constexpr auto kMaxCount = static_cast<std::uint64_t>(std::numeric_limits<std::size_t>::max() / sizeof(T));
    if (count <= 0 || static_cast<std::uint64_t>(count) > kMaxCount) return nullptr;
    return HeapArray<T>(static_cast<T*>(std::malloc(static_cast<std::size_t>(count) * sizeof(T))));
}

// The bytes of a buffer, taken the same way.
inline HeapArray<std::uint8_t> allocateBytes(std::int64_t count) { return allocateArray<std::uint8_t>(count); }

}  // namespace korvane
