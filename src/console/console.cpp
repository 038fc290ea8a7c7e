#include "console/console.h"

#include <cstdarg>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#elif defined(__EMSCRIPTEN__)
#include "console/cp932_encoder.h"
#else
#include <iconv.h>
#endif

namespace korvane {
namespace {

// The length of the UTF-8 sequence that starts `text`, or 0 when it is not a
// valid one: no overlong forms, no surrogates, nothing beyond U+10FFFF.
std::size_t utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range of the second byte
    unsigned char high = 0xBF;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    else return 0;
    if (lead == 0xE0) low = 0xA0;        // overlong
    if (lead == 0xED) high = 0x9F;       // surrogates
    if (lead == 0xF0) low = 0x90;        // overlong
    if (lead == 0xF4) high = 0x8F;       // beyond U+10FFFF
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

#ifdef _WIN32
// One character, given as UTF-8, in code page 932; nothing when the code
// page lacks it. Best-fit substitutes (an 'e' for an 'é') do not count.
class Cp932Encoder {
public:
    std::optional<std::string> encode(std::string_view character) {
        wchar_t wide[2];
        const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, character.data(),
                                              static_cast<int>(character.size()), wide, 2);
        char out[8];
        BOOL usedDefault = FALSE;
        const int size = units <= 0 ? 0
                                    : WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide, units, out, sizeof out,
                                                          nullptr, &usedDefault);
        if (size <= 0 || usedDefault) return std::nullopt;
        return std::string(out, static_cast<std::size_t>(size));
    }
};
#elif defined(__EMSCRIPTEN__)
// One character, given as a valid UTF-8 sequence, in CP932 through the
// program's own table: the C library of a WebAssembly build has no CP932
// converter, and the table gives the bytes glibc's converter gives.
class Cp932Encoder {
public:
    std::optional<std::string> encode(std::string_view character) {
        std::string out;
        if (!appendCp932(codePointOf(character.data(), character.size()), &out)) return std::nullopt;
        return out;
    }
};
#else
// One character, given as UTF-8, in CP932 through the C library's
// converter; nothing when CP932 lacks it.
class Cp932Encoder {
public:
    Cp932Encoder() : converter_(iconv_open("CP932", "UTF-8")) {}
    ~Cp932Encoder() {
        if (available()) iconv_close(converter_);
    }
    Cp932Encoder(const Cp932Encoder&) = delete;
    Cp932Encoder& operator=(const Cp932Encoder&) = delete;

    // iconv_open's failure value is (iconv_t)-1, an integer made a pointer.
    bool available() const { return converter_ != reinterpret_cast<iconv_t>(-1); }  // NOLINT(performance-no-int-to-ptr)

    std::optional<std::string> encode(std::string_view character) {
        std::string in(character);
        char out[8];
        char* from = in.data();
        std::size_t fromLeft = in.size();
        char* to = out;
        std::size_t toLeft = sizeof out;
        const std::size_t done = iconv(converter_, &from, &fromLeft, &to, &toLeft);
        iconv(converter_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        if (done == static_cast<std::size_t>(-1) || fromLeft != 0) return std::nullopt;
        return std::string(out, sizeof out - toLeft);
    }

private:
    iconv_t converter_;
};
#endif

}  // namespace

ShownName shownName(const char* name) {
    const std::string_view text(name);
    bool ascii = true;
    for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return {std::string(text)};
    Cp932Encoder encoder;
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
    if (!encoder.available()) return {std::string(text)};  // a C library without CP932
#endif
    ShownName shown;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceLength(text.substr(i));
        if (length == 0) return {std::string(text)};  // not UTF-8: the bytes as given
        const std::optional<std::string> encoded = encoder.encode(text.substr(i, length));
        shown.bytes += encoded ? *encoded : "?";
        i += length;
    }
    return shown;
}

void prepareConsole() {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
}

// Formats into a buffer on the stack, or, for a text longer than that (a
// long name), into a string sized by the first pass; then writes the exact
// byte count, so that a %c of a zero byte stays in the output.
void writeFormatted(std::FILE* stream, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    char small[512];
    const int length = std::vsnprintf(small, sizeof small, format, args);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof small) {
        std::fwrite(small, 1, static_cast<std::size_t>(length), stream);
    } else if (length > 0) {
        std::string out(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(out.data(), out.size(), format, again);
        std::fwrite(out.data(), 1, static_cast<std::size_t>(length), stream);
    }
    va_end(again);
    va_end(args);
}

void internalFault(const char* what) {
    std::fflush(stdout);
    std::fprintf(stderr, "korvane: internal fault: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

}  // namespace korvane
