// The console: how the input's name is shown inside the CP932 texts.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "support/cp932_expect.h"

namespace korvane {
namespace {

using testing::cp932;

TEST(ShownName, ConvertsValidUtf8CharacterByCharacter) {
    if (!testing::systemConvertsToCp932()) GTEST_SKIP() << "this C library has no CP932 converter";
    struct Case {
        const char* what;
        std::string name;      // UTF-8
        std::string expected;  // UTF-8, before encoding; '?' where CP932 has no form
    };
    const Case cases[] = {
        {"ASCII, backslash and tilde included", "in \\dir~.wav", "in \\dir~.wav"},
        {"kanji and katakana", "録音テスト.wav", "録音テスト.wav"},
        {"half-width katakana, one byte each", "ｶﾅ.wav", "ｶﾅ.wav"},
        {"full-width tilde and numbers", "～①.wav", "～①.wav"},
        // Where CP932 and plain Shift-JIS part: Microsoft's forms of the
        // wave dash, parallel, minus and currency signs, and IBM kanji.
        {"CP932's own forms", "～∥－￠￡￢ⅰ髙.wav", "～∥－￠￡￢ⅰ髙.wav"},
        {"a letter CP932 lacks", "café.wav", "caf?.wav"},
        {"a character beyond 16 bits", "\xF0\x9F\x8E\xB5.wav", "?.wav"},
        {"Hangul next to kana", "\xEC\x86\x8Cあ", "?あ"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(shownName(k.name.c_str()).bytes, cp932(k.expected)) << k.what;
    }
}

TEST(ShownName, ShowsANameThatIsNotUtf8AsItsBytes) {
    const std::string names[] = {
        "\x82\xA0.wav",          // CP932 already
        "\xC0\xAF.wav",          // an overlong '/'
        "\xE0\x80\xAF.wav",      // an overlong '/' in three bytes
        "\xF0\x80\x80\xAF.wav",  // an overlong '/' in four bytes
        "\xED\xA0\x80.wav",      // a surrogate
        "\xF4\x90\x80\x80.wav",  // beyond U+10FFFF
        "ok\xE9\x8C",            // cut short at the end
        "\xE9\x8C\xB2\x80",      // a continuation byte on its own
    };
    for (const std::string& name : names) {
        EXPECT_EQ(shownName(name.c_str()).bytes, name);
    }
}

}  // namespace
}  // namespace korvane
