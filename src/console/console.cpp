#include "console/console.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace korvane {
namespace {

// Formats into a string sized from a first measuring pass, then writes the
// exact byte count: a %c of a zero byte stays in the output instead of
// ending it.
void writeFormatted(std::FILE* stream, const char* format, std::va_list args) {
    std::va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) return;
    std::string out(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    std::fwrite(out.data(), 1, static_cast<std::size_t>(length), stream);
}

}  // namespace

void prepareConsole() {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
}

void writeOut(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    writeFormatted(stdout, format, args);
    va_end(args);
}

void writeErr(const char* format, ...) {
    std::fflush(stdout);
    std::va_list args;
    va_start(args, format);
    writeFormatted(stderr, format, args);
    va_end(args);
    std::fflush(stderr);
}

}  // namespace korvane
