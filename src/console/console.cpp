#include "console/console.h"

#include <cstdarg>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace korvane {

void prepareConsole() {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
}

// Formats into a string sized by a first measuring pass, then writes the
// exact byte count, so that a %c of a zero byte stays in the output.
void writeFormatted(std::FILE* stream, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length > 0) {
        std::string out(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(out.data(), out.size(), format, args);
        std::fwrite(out.data(), 1, static_cast<std::size_t>(length), stream);
    }
    va_end(args);
}

}  // namespace korvane
