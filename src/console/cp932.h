// Compile-time conversion of UTF-8 text to Shift-JIS (code page 932).
//
// korvane prints a fixed set of Japanese texts. Rather than carry a full
// code-page converter, the encoder knows exactly the characters those texts
// use; the table below lists them with their CP932 codes, sorted by code
// point. A text with any other character is a compile error, so a new text
// cannot silently print the wrong bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// One encoded text: its CP932 bytes, followed by a terminating zero so that
// the bytes can serve directly as a printf format.
struct Cp932Text {
    static constexpr std::size_t kCapacity = 256;
    char bytes[kCapacity]{};
    std::size_t size = 0;
};

// The code point of one well-formed UTF-8 sequence of `length` bytes, 1 to
// 4: the lead byte's own bits, then six from each byte after it. Used while
// compiling for the texts, and at run time for a name's characters.
template <typename Byte>
constexpr char32_t codePointOf(const Byte* sequence, std::size_t length) {
    constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t point = static_cast<unsigned char>(sequence[0]) & kLeadBits[length];
    for (std::size_t k = 1; k < length; ++k) {
        point = (point << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3Fu);
    }
    return point;
}

namespace cp932_detail {

struct Mapping {
    char32_t codePoint;
    std::uint16_t code;  // lead byte in the high 8 bits, trail byte in the low 8
};

inline constexpr Mapping kTable[] = {
    {0x00D7, 0x817E}, {0x3042, 0x82A0}, {0x3044, 0x82A2}, {0x3048, 0x82A6}, {0x304C, 0x82AA},
    {0x304D, 0x82AB}, {0x304E, 0x82AC}, {0x304F, 0x82AD}, {0x3053, 0x82B1}, {0x3055, 0x82B3},
    {0x3057, 0x82B5}, {0x3059, 0x82B7}, {0x305B, 0x82B9}, {0x305F, 0x82BD}, {0x3060, 0x82BE},
    {0x3066, 0x82C4}, {0x3067, 0x82C5}, {0x3068, 0x82C6}, {0x306A, 0x82C8}, {0x306B, 0x82C9},
    {0x306E, 0x82CC}, {0x306F, 0x82CD}, {0x3078, 0x82D6}, {0x307E, 0x82DC}, {0x307F, 0x82DD},
    {0x3082, 0x82E0}, {0x308A, 0x82E8}, {0x308B, 0x82E9}, {0x308C, 0x82EA}, {0x3092, 0x82F0},
    {0x3093, 0x82F1}, {0x30A1, 0x8340}, {0x30A4, 0x8343}, {0x30A9, 0x8348}, {0x30AA, 0x8349},
    {0x30AF, 0x834E}, {0x30B0, 0x834F}, {0x30B5, 0x8354}, {0x30BF, 0x835E}, {0x30C1, 0x8360},
    {0x30C3, 0x8362}, {0x30C7, 0x8366}, {0x30C8, 0x8367}, {0x30CD, 0x836C}, {0x30D0, 0x836F},
    {0x30D3, 0x8372}, {0x30D5, 0x8374}, {0x30D7, 0x8376}, {0x30DE, 0x837D}, {0x30E0, 0x8380},
    {0x30E1, 0x8381}, {0x30E2, 0x8382}, {0x30E3, 0x8383}, {0x30E9, 0x8389}, {0x30EA, 0x838A},
    {0x30EB, 0x838B}, {0x30ED, 0x838D}, {0x30F3, 0x8393}, {0x30FC, 0x815B}, {0x4E86, 0x97B9},
    {0x4F4D, 0x88CA}, {0x4F8B, 0x97E1}, {0x4FDD, 0x95DB}, {0x5024, 0x926C}, {0x50CF, 0x919C},
    {0x5165, 0x93FC}, {0x529B, 0x97CD}, {0x540D, 0x96BC}, {0x5468, 0x8EFC}, {0x5727, 0x88B3},
    {0x5909, 0x95CF}, {0x5927, 0x91E5}, {0x5931, 0x8EB8}, {0x59CB, 0x8E6E}, {0x5B9A, 0x92E8},
    {0x5BFE, 0x91CE}, {0x5F0F, 0x8EAE}, {0x5F15, 0x88F8}, {0x5F62, 0x8C60}, {0x5F8C, 0x8CE3},
    {0x6307, 0x8E77}, {0x63DB, 0x8AB7}, {0x6557, 0x9473}, {0x6570, 0x9094}, {0x6574, 0x90AE},
    {0x6642, 0x8E9E}, {0x6700, 0x8DC5}, {0x6B63, 0x90B3}, {0x6CE2, 0x9467}, {0x7121, 0x96B3},
    {0x753B, 0x89E6}, {0x77ED, 0x925A}, {0x78BA, 0x8A6D}, {0x79D2, 0x9562}, {0x7D42, 0x8F49},
    {0x7E2E, 0x8F6B}, {0x7F6E, 0x9275}, {0x8AAD, 0x93C7}, {0x8ABF, 0x92B2}, {0x8C61, 0x8FDB},
    {0x8CA0, 0x9589}, {0x8D85, 0x92B4}, {0x8FBC, 0x8D9E}, {0x9577, 0x92B7}, {0x958B, 0x8A4A},
    {0x9593, 0x8AD4}, {0xFF0E, 0x8144},
};

// constexpr, not consteval: clang 14 refuses a consteval call inside the
// consteval template below. It is only called from there, so it still runs
// while compiling, and its throw still makes an unknown character an error.
constexpr std::uint16_t codeOf(char32_t codePoint) {
    for (const Mapping& m : kTable) {
        if (m.codePoint == codePoint) return m.code;
    }
    throw "character missing from the CP932 table";
}

}  // namespace cp932_detail

// Encodes a UTF-8 literal. ASCII passes unchanged; every other character
// becomes its two-byte CP932 code. constexpr rather than consteval for the
// same reason as codeOf: its one caller, makeText in console.h, is consteval,
// so every text is still encoded while compiling.
template <std::size_t N>
constexpr Cp932Text cp932(const char8_t (&utf8)[N]) {
    Cp932Text out;
    std::size_t i = 0;
    while (i + 1 < N) {  // the last element is the literal's terminating zero
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 1;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
        } else if (lead >= 0x80) {
            throw "unsupported UTF-8 sequence";
        }
        const char32_t cp = codePointOf(utf8 + i, length);
        i += length;
        if (out.size + 3 > Cp932Text::kCapacity) throw "text too long";
        if (cp < 0x80) {
            out.bytes[out.size++] = static_cast<char>(cp);
        } else {
            const std::uint16_t code = cp932_detail::codeOf(cp);
            out.bytes[out.size++] = static_cast<char>(code >> 8);
            out.bytes[out.size++] = static_cast<char>(code & 0xFF);
        }
    }
    return out;
}

}  // namespace korvane
