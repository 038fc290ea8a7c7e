// Every text korvane prints, and the one seam through which it prints them.
//
// The texts are written here in Japanese as UTF-8 so they can be read and
// reviewed; the compiler turns each one into Shift-JIS (code page 932) bytes,
// which is what the program writes whatever the console's locale. A text that
// holds a character the encoder does not know fails to compile.
//
// Each text names the types of the values its placeholders show, in order,
// and the compiler checks them against the placeholders themselves: a %ld
// shows a signed 32-bit value, %lu an unsigned 32-bit value, %u, %d and %04X
// a 16-bit field, %c one byte, %s a name, %f and %.3f a double. A call that
// passes a value of another kind (a number for a name, a fraction for a
// count) does not compile, and no caller converts anything by hand.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <limits>
#include <type_traits>
#include <utility>

#include "console/cp932.h"

namespace korvane {

// The input's name as the texts show it: in CP932 like every other byte the
// program prints. A name that is valid UTF-8 (as names are on today's
// systems; on Windows the command line arrives as UTF-16 and is turned into
// UTF-8 first) is converted character by character, a character CP932
// lacks becoming '?'; a name that is not valid UTF-8 is shown as its bytes,
// as the system gave them. ASCII names are shown unchanged.
struct ShownName {
    std::string bytes;
};

ShownName shownName(const char* name);

// A 32-bit size field shown as the signed number it was written as: a chunk
// length of 2^32 - 1 shows as -1. The one way an integer changes its sign on
// its way into a text, so that every such call says it means it.
inline std::int32_t asWritten(std::uint32_t field) { return static_cast<std::int32_t>(field); }

// Stops the program on a fault in its own code, never on anything an input
// can cause: prints one English line naming the fault on the standard error
// stream, and aborts. Kept in release builds.
[[noreturn]] void internalFault(const char* what);

// An encoded text whose placeholders take `Args`, in order.
template <typename... Args>
struct Text {
    Cp932Text encoded;
};

// Writes a C format to a stream, every byte a placeholder produces included
// (a %c of a zero byte does not end the text). Called only through sayOut and
// sayErr, which pass each placeholder the C type it reads.
void writeFormatted(std::FILE* stream, const char* format, ...);

namespace text_detail {

struct Placeholder {
    bool longModifier;  // %ld, %lu
    char conversion;    // s, c, u, d, X, f
};

// Reached only while compiling a text whose placeholders are wrong. None of
// them may run in a constant expression, so reaching one is an error that
// names it.
inline void unknownPlaceholder() {}
inline void placeholderCutShort() {}
inline void morePlaceholdersThanArgumentTypes() {}
inline void moreArgumentTypesThanPlaceholders() {}
inline void placeholderDoesNotShowItsArgumentType() {}

// Whether a placeholder shows a value of type T. Only called while
// compiling.
template <typename T>
constexpr bool shows(Placeholder p) {
    switch (p.conversion) {
        case 's': return !p.longModifier && (std::is_same_v<T, const char*> || std::is_same_v<T, ShownName>);
        case 'c': return !p.longModifier && std::is_same_v<T, std::uint8_t>;
        case 'u': return p.longModifier ? std::is_same_v<T, std::uint32_t> : std::is_same_v<T, std::uint16_t>;
        case 'd': return p.longModifier ? std::is_same_v<T, std::int32_t> : std::is_same_v<T, std::uint16_t>;
        case 'X': return !p.longModifier && std::is_same_v<T, std::uint16_t>;
        case 'f': return !p.longModifier && std::is_same_v<T, double>;
        default: unknownPlaceholder(); return false;
    }
}

// Checks the placeholders of an encoded text, in order, against `Args`. The
// bytes of the Japanese characters never look like '%': every CP932 byte of
// them is 0x40 or above.
template <typename... Args>
consteval void checkPlaceholders(const Cp932Text& text) {
    Placeholder found[sizeof...(Args) + 1]{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size; ++i) {
        if (text.bytes[i] != '%') continue;
        ++i;
        while (i < text.size && ((text.bytes[i] >= '0' && text.bytes[i] <= '9') || text.bytes[i] == '.')) ++i;
        const bool longModifier = i < text.size && text.bytes[i] == 'l';
        if (longModifier) ++i;
        if (i >= text.size) placeholderCutShort();
        if (count == sizeof...(Args)) morePlaceholdersThanArgumentTypes();
        found[count++] = {longModifier, text.bytes[i]};
    }
    if (count != sizeof...(Args)) moreArgumentTypesThanPlaceholders();
    // Unused by a text without placeholders; cppcheck does not see the fold
    // expression below read it after its last increment.
    [[maybe_unused]] std::size_t next = 0;  // cppcheck-suppress unreadVariable
    if (!(shows<Args>(found[next++]) && ...)) placeholderDoesNotShowItsArgumentType();
}

// The value a placeholder reads, in the C type its conversion expects.
inline const char* forPrintf(const char* v) { return v; }
inline const char* forPrintf(const ShownName& v) { return v.bytes.c_str(); }
inline int forPrintf(std::uint8_t v) { return v; }
inline unsigned forPrintf(std::uint16_t v) { return v; }
inline unsigned long forPrintf(std::uint32_t v) { return v; }
inline long forPrintf(std::int32_t v) { return v; }
inline double forPrintf(double v) { return v; }

// Whether a value may stand for an argument of type `Wanted`: a name for a
// name (the input's name only as it is shown), an integer for an integer
// (taken at the text's width), a fraction for a fraction. A value of another
// kind stops the compilation with a message that says which rule it breaks.
template <typename Given, typename Wanted>
constexpr bool checkValue() {
    if constexpr (std::is_same_v<Wanted, ShownName>) {
        constexpr bool ok = std::is_same_v<Given, ShownName>;
        static_assert(ok, "korvane: the input's name is given as shownName() shows it");
        return ok;
    } else if constexpr (std::is_pointer_v<Wanted>) {
        constexpr bool ok = std::is_convertible_v<Given, Wanted>;
        static_assert(ok, "korvane: a picture's name is given as a C string");
        return ok;
    } else if constexpr (std::is_integral_v<Wanted>) {
        constexpr bool integer = std::is_integral_v<Given> && !std::is_same_v<Given, bool>;
        static_assert(integer, "korvane: an integer placeholder is given an integer");
        if constexpr (integer) {
            // Every value of the given type must show as itself: no integer
            // wider than the placeholder's, no change of sign.
            constexpr bool fits = std::in_range<Wanted>(std::numeric_limits<Given>::min()) &&
                                  std::in_range<Wanted>(std::numeric_limits<Given>::max());
            static_assert(fits || sizeof(Given) <= sizeof(Wanted),
                          "korvane: an integer placeholder is given no wider an integer than it shows");
            static_assert(fits || sizeof(Given) > sizeof(Wanted),
                          "korvane: an integer changes its sign only where it is shown asWritten()");
            return fits;
        }
        return integer;
    } else {
        constexpr bool ok = std::is_floating_point_v<Given>;
        static_assert(ok, "korvane: a fraction placeholder is given a fraction");
        return ok;
    }
}

// Writes a text with the values for its placeholders, once the compiler has
// checked them: one value per placeholder, each of a kind it shows.
template <typename... Args, typename... Given>
void writeText(std::FILE* stream, const Text<Args...>& text, Given... values) {
    static_assert(sizeof...(Args) == sizeof...(Given), "korvane: a text is given one value per placeholder");
    if constexpr (sizeof...(Args) == sizeof...(Given)) {
        if constexpr ((checkValue<Given, Args>() && ...)) {
            writeFormatted(stream, text.encoded.bytes, forPrintf(static_cast<Args>(values))...);
        }
    }
}

}  // namespace text_detail

// Encodes a UTF-8 literal whose placeholders take `Args`.
template <typename... Args, std::size_t N>
consteval Text<Args...> makeText(const char8_t (&utf8)[N]) {
    const Text<Args...> text{cp932(utf8)};
    text_detail::checkPlaceholders<Args...>(text.encoded);
    return text;
}

}  // namespace korvane

namespace korvane::text {

// Command line and run sequence.
inline constexpr auto kUsage = makeText<>(
    u8"wav ファイルをビットマップファイルへ変換します.\n\n"
    u8"引数に <入力ファイル名> <開始位置:秒> <長さ:秒> を指定してください.\n\n"
    u8"例 : korvane  foo.wav 10.1  1.1\n");
inline constexpr auto kConverted = makeText<ShownName>(u8"\n[%s] を変換しました.\n");
inline constexpr auto kBadPictureSize = makeText<>(u8"画像の大きさが正しくありません.\n");
inline constexpr auto kBadStartOrLength = makeText<>(u8" 開始位置または長さが正しくありません.\n");

// WAVE file reader.
inline constexpr auto kInputOpenFailed = makeText<ShownName>(u8" %sをオープンできません.\n");
inline constexpr auto kFileName = makeText<ShownName>(u8"\nファイル名[%s]\n");
inline constexpr auto kHeaderReadFailed = makeText<std::int32_t>(u8" %ld で読み込み失敗.\n");
inline constexpr auto kNoWave = makeText<>(u8"'WAVE' が無い.\n");
inline constexpr auto kNotRiff = makeText<>(u8"'RIFF' フォーマットでない.\n");
inline constexpr auto kFmtLength = makeText<std::int32_t>(u8" \"fmt \"の長さ: %ld [bytes]\n");
inline constexpr auto kDataLength = makeText<std::int32_t>(u8"\n \"data\" の長さ: %ld [bytes]\n");
inline constexpr auto kOtherLength =
    makeText<std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::int32_t>(
        u8" \"%c%c%c%c\"の長さ: %ld [bytes]\n");
inline constexpr auto kNoMemory = makeText<>(u8"メモリが確保できません.\n");
inline constexpr auto kReadFailed = makeText<>(u8"読み込みに失敗しました.\n");
inline constexpr auto kDuration = makeText<double>(u8"\n 時間=%.3f\n");
inline constexpr auto kNoFmtChunk = makeText<>(u8"'fmt ' チャンクが無い.\n");
inline constexpr auto kNoDataChunk = makeText<>(u8"'data' チャンクが無い.\n");

// The format block, one line per field.
inline constexpr auto kFormatTag = makeText<std::uint16_t>(u8"             データ形式: %u (1 = PCM)\n");
inline constexpr auto kChannels = makeText<std::uint16_t>(u8"           チャンネル数: %u\n");
inline constexpr auto kSampleRate = makeText<std::uint32_t>(u8"     サンプリング周波数: %lu [Hz]\n");
inline constexpr auto kBytesPerSec = makeText<std::uint32_t>(u8"          バイト数 / 秒: %lu [bytes/sec]\n");
inline constexpr auto kBlockAlign = makeText<std::uint16_t>(u8" バイト数×チャンネル数: %u [bytes]\n");
inline constexpr auto kBitsPerSample = makeText<std::uint16_t>(u8"    ビット数 / サンプル: %u [bits/sample]\n");
inline constexpr auto kPcmOnly = makeText<>(u8"\nこのプログラムは無圧縮PCMのみを対象とします.\n");
inline constexpr auto kFormatCode = makeText<std::uint16_t>(u8"このwavファイルの形式は %04X です．\n");
inline constexpr auto kBitsOnly =
    makeText<>(u8"\nこのプログラムは8/16ビットサンプリングされたものを対象とします\n");
inline constexpr auto kBitsValue = makeText<std::uint16_t>(u8"このwavファイルの bits/secは %d です．\n");
inline constexpr auto kNoChannels = makeText<>(u8"\nチャンネル数が 0 です.\n");
inline constexpr auto kNoByteRate = makeText<>(u8"\nバイト数 / 秒 が 0 です.\n");

// Range selection.
inline constexpr auto kLengthTooShort = makeText<>(u8" 長さが短すぎる.\n");
inline constexpr auto kNegativeStart = makeText<>(u8" 開始位置が負の値です.\n");
inline constexpr auto kStartBeyondData = makeText<>(u8" 開始位置がファイルの大きさを超えています.\n");
inline constexpr auto kEndBeyondData = makeText<>(u8" 終了位置がファイルの大きさを超えています\n");
inline constexpr auto kLengthAdjusted = makeText<>(u8" 長さをファイルの最後に調整しました.\n");
inline constexpr auto kAdjustedSeconds = makeText<double>(u8" %f 秒間へ調整しました.\n");

// Bitmap writer.
inline constexpr auto kOutputOpenFailed = makeText<const char*>(u8"%s をオープンできません.\n");

}  // namespace korvane::text

namespace korvane {

// Puts the standard streams into the state the program relies on: on Windows
// both are switched to binary mode so that each "\n" is one line feed byte.
void prepareConsole();

// Prints one text on the standard output.
template <typename... Args, typename... Given>
void sayOut(const Text<Args...>& text, Given... values) {
    text_detail::writeText(stdout, text, values...);
}

// The same on the standard error stream. Standard output is flushed first, so
// that when both streams go to one pipe the texts keep the order in which the
// program produced them.
template <typename... Args, typename... Given>
void sayErr(const Text<Args...>& text, Given... values) {
    std::fflush(stdout);
    text_detail::writeText(stderr, text, values...);
    std::fflush(stderr);
}

}  // namespace korvane
