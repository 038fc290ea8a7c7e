// README.ja.md quotes the program's texts in the tables that follow each
// `<!-- program-texts -->` line. A reader compares those quotes with what the
// console shows, so each one must be a line the built korvane really prints,
// byte for byte, and every way a run fails must be among them. The texts the
// quotes are held against come from real runs of the command on files that
// provoke each failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/cp932_expect.h"
#include "support/run_command.h"
#include "support/wave_builder.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::formatBlock;
using testing::pcmFormat;
using testing::runKorvane;
using testing::ScratchDir;
using testing::WaveBuilder;

// A quoted text in the document: the UTF-8 of what a reader sees, where the
// words NAME, N and XXXX stand for a file name, a number and a hexadecimal
// format code.
struct Quote {
    std::string text;
    int line;  // in README.ja.md
};

std::string readDocument() {
    EXPECT_TRUE(fs::exists(KORVANE_README_JA)) << "cannot read " << KORVANE_README_JA;
    return testing::readText(KORVANE_README_JA);
}

// The code spans in the first cell of a table row, as Markdown shows them: a
// span that both starts and ends with a space loses one of each.
std::vector<std::string> codeSpansOfFirstCell(const std::string& row) {
    std::vector<std::string> spans;
    std::string span;
    bool inSpan = false;
    for (std::size_t i = 1; i < row.size(); ++i) {
        const char c = row[i];
        if (c == '`') {
            if (inSpan) {
                if (span.size() >= 2 && span.front() == ' ' && span.back() == ' ' &&
                    span.find_first_not_of(' ') != std::string::npos) {
                    span = span.substr(1, span.size() - 2);
                }
                spans.push_back(span);
                span.clear();
            }
            inSpan = !inSpan;
        } else if (inSpan) {
            span += c;
        } else if (c == '|') {
            break;
        }
    }
    return spans;
}

// Every quote in the tables that follow a `<!-- program-texts -->` line; the
// first two rows of each table are its head and the rule under it.
std::vector<Quote> quotedTexts(const std::string& document) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = document.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(document.substr(start, end - start));
    }
    std::vector<Quote> quotes;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != "<!-- program-texts -->") continue;
        std::size_t row = i + 1;
        for (; row < lines.size() && !lines[row].empty() && lines[row][0] == '|'; ++row) {
            if (row < i + 3) continue;
            for (const std::string& text : codeSpansOfFirstCell(lines[row])) {
                quotes.push_back({text, static_cast<int>(row + 1)});
            }
        }
        EXPECT_GE(row, i + 4) << "no table rows after the marker on line " << i + 1;
    }
    return quotes;
}

// A quote as a pattern over CP932 bytes: literal pieces, encoded by iconv,
// with a placeholder between each two.
std::vector<std::string> patternOf(const std::string& quote) {
    std::vector<std::string> pieces(1);
    std::size_t i = 0;
    while (i < quote.size()) {
        std::size_t j = i;
        while (j < quote.size() && quote[j] >= 'A' && quote[j] <= 'Z') ++j;
        const std::string word = quote.substr(i, j - i);
        if (word == "NAME" || word == "N" || word == "XXXX") {
            pieces.emplace_back();
            i = j;
        } else if (j > i) {
            pieces.back() += word;
            i = j;
        } else {
            pieces.back() += quote[i++];
        }
    }
    for (std::string& p : pieces) p = testing::cp932(p);
    return pieces;
}

// Whether `line` is the pieces with at least one byte in place of each
// placeholder.
bool matches(const std::string& line, std::size_t at, const std::vector<std::string>& pieces, std::size_t piece) {
    const std::string& p = pieces[piece];
    if (line.compare(at, p.size(), p) != 0) return false;
    at += p.size();
    if (piece + 1 == pieces.size()) return at == line.size();
    for (std::size_t next = at + 1; next <= line.size(); ++next) {
        if (matches(line, next, pieces, piece + 1)) return true;
    }
    return false;
}

bool matches(const std::string& line, const std::vector<std::string>& pieces) {
    return line.size() >= pieces[0].size() && matches(line, 0, pieces, 0);
}

// One run of the command that ends in a failure, or in the notices of a cut
// range, and the lines it wrote on standard error.
struct RealRun {
    std::string what;
    std::vector<std::string> errLines;
    bool endedAsExpected;  // status -1 after a failure, 0 after the notices
};

// The lines a run printed, each ended by a line feed, without the empty
// ones the texts put between them.
std::vector<std::string> nonEmptyLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        if (end > start) lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

const std::vector<RealRun>& realRuns() {
    static const std::vector<RealRun> runs = [] {
        struct Case {
            std::string what;
            Bytes file;  // written as in.wav unless empty and `noInput`
            std::vector<std::string> args;
            bool noInput = false;
            bool pictureBlocked = false;  // a directory where leftWave.bmp goes
            bool succeeds = false;        // the notices of a cut range
        };
        const Bytes stereo = testing::pcmWave(2, 100, 16, Bytes(400, 0));
        const Bytes mono = testing::pcmWave(1, 8000, 8, Bytes(16, 128));
        const std::vector<std::string> plain = {"in.wav", "0", "1"};
        const Case cases[] = {
            {"usage", {}, {}, true},
            {"negative width", {}, {"missing.wav", "0", "1", "-1", "10"}, true},
            {"start not a number", {}, {"missing.wav", "nan", "1"}, true},
            {"missing input", {}, {"missing.wav", "0", "1"}, true},
            {"empty file", {}, plain},
            {"neither mark", WaveBuilder("RIFX", "AVI ").bytes(), plain},
            {"RIFX", WaveBuilder("RIFX", "WAVE").bytes(), plain},
            {"format tag 3", WaveBuilder().chunk("fmt ", formatBlock(3, 1, 8000, 32000, 4, 32)).bytes(), plain},
            {"24-bit samples", WaveBuilder().chunk("fmt ", formatBlock(1, 2, 48000, 288000, 6, 24)).bytes(), plain},
            {"no channels", WaveBuilder().chunk("fmt ", formatBlock(1, 0, 8000, 8000, 1, 8)).bytes(), plain},
            {"no byte rate", WaveBuilder().chunk("fmt ", formatBlock(1, 1, 8000, 0, 1, 8)).bytes(), plain},
            {"no format chunk", WaveBuilder().chunk("data", {1, 2}).bytes(), plain},
            {"no data chunk", WaveBuilder().chunk("fmt ", pcmFormat(1, 8000, 8)).bytes(), plain},
            {"empty data chunk", WaveBuilder().chunk("fmt ", pcmFormat(1, 8000, 8)).chunk("data", {}).bytes(), plain},
            {"data cut short",
             WaveBuilder().chunk("fmt ", pcmFormat(1, 8000, 8)).chunk("data", 100, Bytes(99, 1)).bytes(), plain},
            {"negative length", mono, {"in.wav", "0", "-1"}},
            {"negative start", mono, {"in.wav", "-1", "1"}},
            {"start beyond the data", stereo, {"in.wav", "3", "1"}},
            {"picture cannot be created", stereo, plain, false, true},
            {"range cut at the end", stereo, {"in.wav", "0.5", "2"}, false, false, true},
        };
        std::vector<RealRun> made;
        for (const Case& k : cases) {
            ScratchDir dir;
            if (!k.noInput) testing::writeFile(dir / "in.wav", k.file);
            if (k.pictureBlocked) fs::create_directory(dir / "leftWave.bmp");
            const auto r = runKorvane(dir.path(), k.args);
            made.push_back({k.what, nonEmptyLines(r.err), r.status == (k.succeeds ? 0 : 255)});
        }
        return made;
    }();
    return runs;
}

TEST(ReadmeJa, QuotesOnlyLinesTheProgramPrints) {
    const std::vector<Quote> quotes = quotedTexts(readDocument());
    ASSERT_FALSE(quotes.empty());
    for (const Quote& q : quotes) {
        const auto pattern = patternOf(q.text);
        bool found = false;
        for (const RealRun& run : realRuns()) {
            for (const std::string& line : run.errLines) found = found || matches(line, pattern);
        }
        EXPECT_TRUE(found) << "README.ja.md line " << q.line << ": \"" << q.text
                           << "\" is not a line korvane prints";
    }
}

TEST(ReadmeJa, QuotesEveryFailureAndNotice) {
    const std::vector<Quote> quotes = quotedTexts(readDocument());
    std::vector<std::vector<std::string>> patterns;
    for (const Quote& q : quotes) patterns.push_back(patternOf(q.text));
    // The chunk lengths come before any failure and are not failures.
    const std::string chunkLength = testing::cp932("の長さ: ");
    for (const RealRun& run : realRuns()) {
        SCOPED_TRACE(run.what);
        EXPECT_TRUE(run.endedAsExpected);
        const std::string* first = nullptr;
        for (const std::string& line : run.errLines) {
            if (line.find(chunkLength) == std::string::npos) {
                first = &line;
                break;
            }
        }
        ASSERT_NE(first, nullptr) << "the run printed nothing but chunk lengths";
        bool quoted = false;
        for (const auto& p : patterns) quoted = quoted || matches(*first, p);
        EXPECT_TRUE(quoted) << "README.ja.md does not quote the first text of this run";
    }
}

}  // namespace
}  // namespace korvane
