/*
 * Looks a character up in dropped ranges, then single pairs, then runs whose codes rise in step
 * with their code points. The order matters: a pair wins over a run covering the same point. Both
 * binary searches need their tables sorted by code point.
 */
#include "console/cp932_encoder.h"

#include <algorithm>
#include <cstdint>

namespace korvane {
namespace {

struct Cp932Run {
    std::uint16_t first;  // code point
    std::uint16_t code;   // of `first`; lead byte in the high 8 bits of a double-byte code
    std::uint16_t count;
};

struct Cp932Pair {
    std::uint16_t codePoint;
    std::uint16_t code;
};

struct Cp932Dropped {
    char32_t first;
    char32_t last;
};

#include "console/cp932_table.inc"

void appendCode(std::uint16_t code, std::string* out) {
    // 0x82A0 gives bytes 0x82, 0xA0; 0x41 gives one byte, with no zero lead.
    if (code > 0xFF) out->push_back(static_cast<char>(code >> 8));
    out->push_back(static_cast<char>(code & 0xFF));
}

}  // namespace

bool appendCp932(char32_t character, std::string* out) {
    for (const Cp932Dropped& d : kCp932Dropped) {
        if (character >= d.first && character <= d.last) return true;
    }
    // Must precede the narrowing, which would turn U+13042 into 0x3042 and match the wrong
    // character.
    if (character > 0xFFFF) return false;
    const auto point = static_cast<std::uint16_t>(character);
    const auto pair = std::lower_bound(std::begin(kCp932Pairs), std::end(kCp932Pairs), point,
                                       [](const Cp932Pair& p, std::uint16_t c) { return p.codePoint < c; });
    if (pair != std::end(kCp932Pairs) && pair->codePoint == point) {
        appendCode(pair->code, out);
        return true;
    }
    // The runs are sorted too: the last one starting at or before the point.
    const auto after = std::upper_bound(std::begin(kCp932Runs), std::end(kCp932Runs), point,
                                        [](std::uint16_t c, const Cp932Run& r) { return c < r.first; });
    if (after == std::begin(kCp932Runs)) return false;
    const Cp932Run& run = *(after - 1);
    // Past the run's end, in a gap: first 0x20 with count 3 covers 0x20 to 0x22.
    if (point - run.first >= run.count) return false;
    appendCode(static_cast<std::uint16_t>(run.code + (point - run.first)), out);
    return true;
}

}  // namespace korvane
