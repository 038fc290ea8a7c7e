#include "file_io/file_io.h"

#include <type_traits>

#ifndef _WIN32
#include <sys/types.h>
#endif

namespace korvane {
namespace {

// Every position goes through these types whole: a narrower one would cut a
// position past 2 GiB to 32 bits without an error. On a 32-bit POSIX system
// off_t is 64 bits only with large-file support, which the build switches on.
#ifdef _WIN32
static_assert(sizeof(decltype(_ftelli64(nullptr))) == 8, "64-bit file positions");
#else
static_assert(std::is_signed_v<off_t> && sizeof(off_t) == 8,
              "64-bit file positions: build with _FILE_OFFSET_BITS=64 (CMakeLists.txt sets it)");
#endif

int seekRaw(std::FILE* stream, std::int64_t offset, int whence) {
#ifdef _WIN32
    return _fseeki64(stream, offset, whence);
#else
    return fseeko(stream, static_cast<off_t>(offset), whence);
#endif
}

}  // namespace

std::FILE* openForReading(const char* name) { return std::fopen(name, "rb"); }

std::FILE* openForWriting(const char* name) { return std::fopen(name, "wb"); }

int seekTo(std::FILE* stream, std::int64_t position) {
    if (position < 0) return -1;
    return seekRaw(stream, position, SEEK_SET) == 0 ? 0 : -1;
}

std::int64_t tellPosition(std::FILE* stream) {
#ifdef _WIN32
    return _ftelli64(stream);
#else
    return static_cast<std::int64_t>(ftello(stream));
#endif
}

std::int64_t measureSize(std::FILE* stream) {
    const std::int64_t here = tellPosition(stream);
    if (here < 0) return -1;
    if (seekRaw(stream, 0, SEEK_END) != 0) return -1;
    const std::int64_t size = tellPosition(stream);
    if (seekTo(stream, here) != 0) return -1;
    return size;
}

}  // namespace korvane
