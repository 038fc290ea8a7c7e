#include "file_io/file_io.h"

#include <type_traits>

#ifdef _WIN32
#include <windows.h>

#include <string>
#else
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

// Names are UTF-8 inside the program. Windows opens them by their UTF-16
// form, so that a name opens whatever the system's code page; elsewhere the
// bytes are the name.
std::FILE* openNamed(const char* name, const char* mode) {
#ifdef _WIN32
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
    if (units > 0) {
        std::wstring wide(static_cast<std::size_t>(units), L'\0');
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide.data(), units);
        const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
        return _wfopen(wide.c_str(), wideMode.c_str());
    }
#endif
    return std::fopen(name, mode);
}

}  // namespace

std::FILE* openForReading(const char* name) { return openNamed(name, "rb"); }

std::FILE* openForWriting(const char* name) { return openNamed(name, "wb"); }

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
