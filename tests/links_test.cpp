// Every relative link of the Markdown documents leads somewhere: in the
// sources, to a file or folder of the repository (and, with a #fragment
// into a Markdown document, to one of its headings); in the installed tree,
// where the READMEs travel with the program, to a file installed with them.
// A reader who follows a link in /usr/share/doc/korvane/README.md or in the
// Windows folder must find what it names, so the installed tree is made by
// the build's own install rules, `cmake --install` into a scratch folder.
//
// Links are Markdown's inline links and pictures, `[text](target)` and
// `![alt](target)`, and reference definitions `[label]: target`, outside
// code spans and fenced blocks. Targets with a scheme (https:, mailto:) are
// not files of the repository and are left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/text_lines.h"
#include "support/wave_builder.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::readText;
using testing::ScratchDir;

struct Link {
    std::string target;
    int line;  // 1-based
};

// Whether a line opens or closes a fenced block: three or more backticks or
// tildes after at most three spaces.
bool isFence(const std::string& line) {
    const std::size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos || at > 3) return false;
    return line.compare(at, 3, "```") == 0 || line.compare(at, 3, "~~~") == 0;
}

// The line with its code spans blanked out, so that nothing quoted in
// backticks is taken for a link.
std::string withoutCodeSpans(const std::string& line) {
    std::string out = line;
    std::size_t i = 0;
    while (i < out.size()) {
        if (out[i] != '`') {
            ++i;
            continue;
        }
        std::size_t run = i;
        while (run < out.size() && out[run] == '`') ++run;
        const std::string ticks = out.substr(i, run - i);
        const std::size_t close = out.find(ticks, run);
        if (close == std::string::npos) break;  // a lone backtick is text
        for (std::size_t k = i; k < close + ticks.size(); ++k) out[k] = ' ';
        i = close + ticks.size();
    }
    return out;
}

// A link destination as written: `<dest>` or up to the first space, which
// separates an optional title.
std::string destinationOf(std::string inside) {
    const std::size_t first = inside.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    inside = inside.substr(first);
    if (inside[0] == '<') {
        const std::size_t close = inside.find('>');
        return close == std::string::npos ? inside : inside.substr(1, close - 1);
    }
    return inside.substr(0, inside.find(' '));
}

std::vector<Link> linksOf(const std::string& text) {
    std::vector<Link> links;
    bool fenced = false;
    const std::vector<std::string> lines = testing::everyLine(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (isFence(lines[n])) {
            fenced = !fenced;
            continue;
        }
        if (fenced) continue;
        const std::string line = withoutCodeSpans(lines[n]);
        const int number = static_cast<int>(n + 1);

        // A reference definition: `[label]: target` at the start of a line.
        const std::size_t lead = line.find_first_not_of(' ');
        if (lead != std::string::npos && lead <= 3 && line[lead] == '[') {
            const std::size_t close = line.find("]:", lead);
            if (close != std::string::npos && line.find(']', lead) == close) {
                links.push_back({destinationOf(line.substr(close + 2)), number});
                continue;
            }
        }
        // Inline links and pictures: `](` and the destination up to the
        // parenthesis that closes it (parentheses inside may nest).
        for (std::size_t at = line.find("]("); at != std::string::npos; at = line.find("](", at + 2)) {
            int depth = 1;
            std::size_t end = at + 2;
            for (; end < line.size() && depth > 0; ++end) {
                if (line[end] == '(') ++depth;
                if (line[end] == ')') --depth;
            }
            if (depth != 0) continue;
            links.push_back({destinationOf(line.substr(at + 2, end - 1 - (at + 2))), number});
        }
    }
    return links;
}

// The anchor a heading gets where Markdown is shown (as GitHub and GitLab
// make it): lower case, spaces to hyphens, punctuation left out, letters of
// other scripts kept; a repeated heading gets -1, -2, ...
std::set<std::string> anchorsOf(const std::string& text) {
    std::set<std::string> anchors;
    std::map<std::string, int> seen;
    bool fenced = false;
    for (const std::string& line : testing::everyLine(text)) {
        if (isFence(line)) {
            fenced = !fenced;
            continue;
        }
        if (fenced || line.empty() || line[0] != '#') continue;
        const std::size_t hashes = line.find_first_not_of('#');
        if (hashes == std::string::npos || hashes > 6 || line[hashes] != ' ') continue;
        std::string title = line.substr(hashes + 1);
        while (!title.empty() && (title.back() == '#' || title.back() == ' ')) title.pop_back();
        std::string anchor;
        for (std::size_t i = 0; i < title.size();) {
            const unsigned char c = static_cast<unsigned char>(title[i]);
            if (c < 0x80) {
                if (std::isalnum(c)) anchor += static_cast<char>(std::tolower(c));
                if (c == ' ' || c == '-') anchor += '-';
                if (c == '_') anchor += '_';
                ++i;
                continue;
            }
            // A character of UTF-8: punctuation of Latin-1, general
            // punctuation, CJK and full-width punctuation are left out.
            const std::size_t size = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            std::uint32_t code = c & (size == 2 ? 0x1F : size == 3 ? 0x0F : 0x07);
            for (std::size_t k = 1; k < size && i + k < title.size(); ++k) {
                code = (code << 6) | (static_cast<unsigned char>(title[i + k]) & 0x3F);
            }
            const bool punctuation = (code >= 0xA0 && code <= 0xBF) || code == 0xD7 || code == 0xF7 ||
                                     (code >= 0x2000 && code <= 0x206F) || (code >= 0x3000 && code <= 0x303F) ||
                                     (code >= 0xFF01 && code <= 0xFF0F) || (code >= 0xFF1A && code <= 0xFF20) ||
                                     (code >= 0xFF3B && code <= 0xFF40) || (code >= 0xFF5B && code <= 0xFF65);
            if (!punctuation) anchor += title.substr(i, size);
            i += size;
        }
        const int repeat = seen[anchor]++;
        anchors.insert(repeat == 0 ? anchor : anchor + "-" + std::to_string(repeat));
    }
    return anchors;
}

// %XX escapes, as a link to a name with a space is written.
std::string percentDecoded(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool hasScheme(const std::string& target) {
    const std::size_t colon = target.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(target[0]))) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = target[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// What is wrong with a link of `document`, which lies in the tree at `root`;
// empty when it leads to a file of the tree (and to a heading there, when it
// names one).
std::string problemOf(const fs::path& root, const fs::path& document, const std::string& target) {
    if (target.empty()) return "an empty link";
    if (hasScheme(target)) return "";
    const std::size_t hash = target.find('#');
    const std::string pathPart = percentDecoded(target.substr(0, std::min(hash, target.find('?'))));
    const std::string fragment = hash == std::string::npos ? "" : percentDecoded(target.substr(hash + 1));
    if (!pathPart.empty() && pathPart[0] == '/') return "a path from the root of a site, not relative to the document";

    const fs::path file = pathPart.empty() ? document : (document.parent_path() / fs::path(std::u8string(pathPart.begin(), pathPart.end()))).lexically_normal();
    const fs::path inside = file.lexically_relative(root);
    if (inside.empty() || *inside.begin() == "..") return "leads out of the tree";
    if (!fs::exists(file)) return "leads to " + inside.generic_string() + ", which does not exist";
    if (!fragment.empty() && file.extension() == ".md") {
        const std::set<std::string> anchors = anchorsOf(readText(file));
        if (anchors.count(fragment) == 0) return "names no heading of " + inside.generic_string();
    }
    return "";
}

// Every Markdown file under `root`, leaving out hidden folders (.git), build
// trees (a folder holding CMakeCache.txt, build/), the example's output
// (out/) and packages fetched by npm.
std::vector<fs::path> markdownFilesUnder(const fs::path& root) {
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        const std::string name = p.filename().string();
        if (it->is_directory()) {
            if (name.rfind('.', 0) == 0 || name == "build" || name == "out" || name == "node_modules" ||
                fs::exists(p / "CMakeCache.txt")) {
                it.disable_recursion_pending();
            }
            continue;
        }
        if (p.extension() == ".md") files.push_back(p);
    }
    return files;
}

// Checks every link of every Markdown file of the tree at `root`, and
// returns how many documents it read.
int checkLinksUnder(const fs::path& root) {
    int documents = 0;
    for (const fs::path& document : markdownFilesUnder(root)) {
        ++documents;
        const std::string shown = document.lexically_relative(root).generic_string();
        for (const Link& link : linksOf(readText(document))) {
            const std::string problem = problemOf(root, document, link.target);
            EXPECT_EQ(problem, "") << shown << ":" << link.line << ": the link (" << link.target << ") " << problem;
        }
    }
    return documents;
}

// How links are found and judged, on small documents written here.
TEST(Links, AreFoundOutsideCodeAndJudged) {
    const std::string document =
        "# Title\n"
        "See [the guide](guide.md), ![a picture](pics/a.png \"title\") and [b](<b c.md>).\n"
        "Not `[code](missing.md)`, nor ``[two](ticks.md)``; [site](https://example.invalid/x) and [top](#title).\n"
        "```\n"
        "[in a fence](missing.md)\n"
        "```\n"
        "  [ref]: guide.md#two-words_x\n"
        "[nested](guide.md#section-(b))\n"
        "## Two words_x\n";
    std::vector<std::string> targets;
    for (const Link& link : linksOf(document)) targets.push_back(link.target + "@" + std::to_string(link.line));
    EXPECT_EQ(targets, (std::vector<std::string>{"guide.md@2", "pics/a.png@2", "b c.md@2",
                                                 "https://example.invalid/x@3", "#title@3",
                                                 "guide.md#two-words_x@7", "guide.md#section-(b)@8"}));

    EXPECT_EQ(anchorsOf("# A Title: here\n## Files it refuses, and how\n## Same\n## Same\n"
                        "## 受け付けないファイルと、その変換\n## まず（Debian 12）\n"),
              (std::set<std::string>{"a-title-here", "files-it-refuses-and-how", "same", "same-1",
                                     "受け付けないファイルとその変換", "まずdebian-12"}));

    ScratchDir dir;
    fs::create_directories(dir / "docs");
    testing::writeFile(dir / "docs" / "a.png", {1});
    testing::writeFile(dir / "guide.md", testing::Bytes{'#', ' ', 'T', 'w', 'o', '\n'});
    const fs::path readme = dir / "README.md";
    const struct {
        std::string target;
        bool good;
    } cases[] = {
        {"docs/a.png", true},          {"./docs/../docs/a.png", true}, {"docs/b.png", false},
        {"docs/a%2Epng", true},        {"guide.md#two", true},         {"guide.md#three", false},
        {"#nowhere", false},           {"../README.md", false},        {"/docs/a.png", false},
        {"https://x.invalid/y", true}, {"docs", true},                 {"", false},
    };
    testing::writeFile(readme, {});
    for (const auto& c : cases) {
        EXPECT_EQ(problemOf(dir.path(), readme, c.target).empty(), c.good) << c.target;
    }
}

TEST(Links, OfTheRepositoryLeadToItsFiles) {
    const fs::path root = fs::path(KORVANE_SOURCE_DIR);
    const int documents = checkLinksUnder(root);
    // The documents a reader starts from must have been read.
    for (const char* name : {"README.md", "README.ja.md", "CONTRIBUTING.md", "CHANGELOG.md"}) {
        EXPECT_TRUE(fs::exists(root / name)) << name;
    }
    EXPECT_GE(documents, 4);
}

TEST(Links, OfTheInstalledDocumentsLeadIntoTheInstalledTree) {
#ifdef _WIN32
    GTEST_SKIP() << "cmake --install runs on the build machine, not under Wine";
#else
    ScratchDir dir;
    const fs::path prefix = dir / "installed";
    const auto r = testing::runIn(dir.path(), KORVANE_CMAKE, {"--install", KORVANE_BINARY_DIR, "--prefix", prefix.string()});
    ASSERT_EQ(r.status, 0) << "cmake --install failed:\n" << r.out << r.err;
    std::set<std::string> readmes;
    for (const fs::path& document : markdownFilesUnder(prefix)) readmes.insert(document.filename().string());
    EXPECT_EQ(readmes.count("README.md"), 1u) << "no README.md installed";
    EXPECT_EQ(readmes.count("README.ja.md"), 1u) << "no README.ja.md installed";
    checkLinksUnder(prefix);
#endif
}

}  // namespace
}  // namespace korvane
