// The program's own CP932 table, which the WebAssembly build shows names
// with, against the system's iconv command on every character.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <cstdlib>
#include <string>

#include "console/cp932_encoder.h"
#include "support/run_command.h"
#include "support/wave_builder.h"

namespace korvane {
namespace {

using testing::Bytes;
using testing::ScratchDir;

void appendUtf8(char32_t c, std::string* out) {
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (c >> 18)));
        out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool skipped(char32_t c) { return c == U'\n' || (c >= 0xD800 && c <= 0xDFFF); }

TEST(Cp932Encoder, GivesWhatIconvGivesForEveryCharacter) {
    // Every code point but the surrogates and the line feed, one a line.
    // `iconv -c` leaves out what CP932 lacks, so such a line comes back
    // empty; no byte of a CP932 character is a line feed.
    std::string all;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (skipped(c)) continue;
        appendUtf8(c, &all);
        all += '\n';
    }
    ScratchDir dir;
    testing::writeFile(dir / "all.txt", Bytes(all.begin(), all.end()));
    const int status = std::system(("iconv -c -f UTF-8 -t CP932 \"" + (dir / "all.txt").string() + "\" >\"" +
                                    (dir / "all.cp932").string() + "\"")
                                       .c_str());
    ASSERT_NE(status, -1);
    const Bytes converted = testing::readFile(dir / "all.cp932");
    ASSERT_FALSE(converted.empty()) << "iconv gave nothing";

    std::size_t at = 0;
    std::size_t encoded = 0;
    std::size_t differing = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (skipped(c)) continue;
        std::size_t end = at;
        while (end < converted.size() && converted[end] != '\n') ++end;
        ASSERT_LT(end, converted.size())
            << "iconv's output ends before U+" << std::hex << static_cast<unsigned long>(c);
        const std::string expected(converted.begin() + at, converted.begin() + end);
        std::string got;
        const bool known = appendCp932(c, &got);
        if (known) ++encoded;
        if (got != expected && ++differing <= 20) {
            ADD_FAILURE() << "U+" << std::hex << std::uppercase << static_cast<unsigned long>(c) << ": table "
                          << (known ? "gives " + std::to_string(got.size()) + " bytes" : "has none") << ", iconv "
                          << expected.size() << " bytes";
        }
        at = end + 1;
    }
    EXPECT_EQ(at, converted.size());
    EXPECT_EQ(differing, 0u);
    // All of JIS X 0208 and the extensions, not a table cut short.
    EXPECT_GT(encoded, 9000u);
}

TEST(Cp932Encoder, TellsACharacterWithoutBytesFromOneCp932Lacks) {
    // An empty line above is either; iconv without -c tells them apart by
    // its status. A language tag is taken and gives no bytes.
    ScratchDir dir;
    for (const char32_t c : {U'A', U'\u3042', U'\uFFE2', U'\u00E9', U'\uAC00', U'\U0001F3B5', U'\U000E0041'}) {
        SCOPED_TRACE(static_cast<unsigned long>(c));
        std::string one;
        appendUtf8(c, &one);
        testing::writeFile(dir / "one.txt", Bytes(one.begin(), one.end()));
        const auto r = testing::runIn(dir.path(), "iconv", {"-f", "UTF-8", "-t", "CP932", "one.txt"});
        std::string got;
        EXPECT_EQ(appendCp932(c, &got), r.status == 0);
        if (r.status == 0) {
            EXPECT_EQ(got, r.out);
        }
    }
}

}  // namespace
}  // namespace korvane
#endif
