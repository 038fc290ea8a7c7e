// The sample output in the documents is a real run. After a marker line, a
// document shows what korvane prints for a fixed command, read the way the
// documents tell users to read it (`2>&1 | iconv -f CP932 -t UTF-8`), and
// that block must be the run's output byte for byte, blank lines included.
//
// The READMEs' quick-start command is run too (QuickStart, below), and each
// manual page must name each of its sections once (ManualPages, below).
//
// Markers: in Markdown the line `<!-- NAME -->` followed directly by a fenced
// block (```); in a manual page the line `.\" NAME` followed directly by
// `.EX` ... `.EE`.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <cctype>
#include <filesystem>
#include <sstream>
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

// The documents checked, relative to the source folder.
const char* const kDocuments[] = {
    "README.md",
    "README.ja.md",
    "docs/korvane.1",
    "docs/ja/korvane.1",
};

struct Example {
    std::string name;               // the marker's name
    std::vector<std::string> args;  // korvane's arguments, run beside examples/chirp.wav named chirp.wav
    bool required;                  // every document must show it
};

const Example kExamples[] = {
    {"example-output", {"chirp.wav", "0.5", "1.1"}, true},
    {"usage-output", {}, false},
};

// How a document marks a block.
struct Syntax {
    std::string markerBefore;
    std::string markerAfter;
    std::string open;  // the first line of the block starts with it
    std::string close;  // the line after the block is exactly it
};

Syntax syntaxOf(const std::string& document) {
    if (document.size() > 2 && document.compare(document.size() - 2, 2, ".1") == 0) {
        return {".\\\" ", "", ".EX", ".EE"};
    }
    return {"<!-- ", " -->", "```", "```"};
}

std::string utf8FromCp932(const std::string& bytes) {
    ScratchDir dir;
    testing::writeFile(dir / "text", testing::Bytes(bytes.begin(), bytes.end()));
    const auto r = testing::runIn(dir.path(), "iconv", {"-f", "CP932", "-t", "UTF-8", "text"});
    EXPECT_EQ(r.status, 0) << "iconv: " << r.err;
    return r.out;
}

// What a user sees for `korvane ARGS 2>&1 | iconv -f CP932 -t UTF-8` in a
// folder that holds the example file as chirp.wav.
std::string realRun(const std::vector<std::string>& args) {
    ScratchDir dir;
    fs::copy_file(fs::path(KORVANE_SOURCE_DIR) / "examples" / "chirp.wav", dir / "chirp.wav");
    return utf8FromCp932(testing::runKorvaneJoined(dir.path(), args));
}

std::string commandOf(const Example& example) {
    std::string command = "korvane";
    for (const std::string& a : example.args) command += " " + a;
    return command + " 2>&1 | iconv -f CP932 -t UTF-8";
}

class DocumentExamples : public ::testing::TestWithParam<const char*> {};

TEST_P(DocumentExamples, AreRealRuns) {
    const std::string document = GetParam();
    const fs::path path = fs::path(KORVANE_SOURCE_DIR) / document;
    ASSERT_TRUE(fs::exists(path)) << path;
    const std::vector<std::string> lines = testing::everyLine(readText(path));
    const Syntax syntax = syntaxOf(document);

    for (const Example& example : kExamples) {
        const std::string marker = syntax.markerBefore + example.name + syntax.markerAfter;
        const std::string run = realRun(example.args);
        int blocks = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] != marker) continue;
            ++blocks;
            const std::string where = document + ":" + std::to_string(i + 1);
            if (i + 1 >= lines.size() || lines[i + 1].rfind(syntax.open, 0) != 0) {
                ADD_FAILURE() << where << ": `" << marker << "` must be followed directly by a line `" << syntax.open
                              << "` that opens the output of `" << commandOf(example) << "`";
                continue;
            }
            std::string block;
            std::size_t j = i + 2;
            for (; j < lines.size() && lines[j] != syntax.close; ++j) block += lines[j] + "\n";
            if (j == lines.size()) {
                ADD_FAILURE() << where << ": the block after `" << marker << "` has no closing line `" << syntax.close
                              << "`";
                continue;
            }
            EXPECT_EQ(block, run) << where << ": the block after `" << marker << "` is not what `"
                                  << commandOf(example) << "` prints";
            if (syntax.open == ".EX") {
                // roff prints the block as it is written only if no line
                // holds an escape or starts like a request.
                for (const std::string& line : testing::everyLine(block)) {
                    EXPECT_TRUE(line.find('\\') == std::string::npos && line.rfind(".", 0) != 0 &&
                                line.rfind("'", 0) != 0)
                        << where << ": roff would not print this line as it is written: " << line;
                }
            }
        }
        if (example.required && blocks == 0) {
            ADD_FAILURE() << document << " has no line `" << marker << "` before the output of `"
                          << commandOf(example) << "`";
        }
    }
}

std::string testNameOf(const ::testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Documents, DocumentExamples, ::testing::ValuesIn(kDocuments), testNameOf);

// A manual page names each of its sections once (.SH), and each subsection
// once within its section (.SS): a reader who finds FILES, or a tool that
// jumps to it, must find all of it there, not the rest in a second FILES
// further down. Headings are compared as roff prints them: without the
// quotes that hold a heading of several words together, and taken from the
// next line when the request has none.
std::vector<std::string> repeatedHeadings(const std::vector<std::string>& lines) {
    std::vector<std::string> repeated;
    std::vector<std::string> sections;
    std::vector<std::string> subsections;  // of the current section
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string request = lines[i].substr(0, 3);
        if (request != ".SH" && request != ".SS") continue;
        if (lines[i].size() > 3 && lines[i][3] != ' ') continue;  // another request, such as .SHx
        std::string heading = lines[i].size() > 4 ? lines[i].substr(4) : "";
        if (heading.empty() && i + 1 < lines.size()) heading = lines[i + 1];
        if (heading.size() >= 2 && heading.front() == '"' && heading.back() == '"') {
            heading = heading.substr(1, heading.size() - 2);
        }
        std::vector<std::string>& seen = request == ".SH" ? sections : subsections;
        if (request == ".SH") subsections.clear();
        for (const std::string& earlier : seen) {
            if (earlier == heading) {
                repeated.push_back(request + " " + heading + " (line " + std::to_string(i + 1) + ")");
            }
        }
        seen.push_back(heading);
    }
    return repeated;
}

TEST(ManualPages, NameEachSectionOnce) {
    // The check itself, on a page of each mistake and on one without.
    const std::vector<std::string> cases[] = {
        {".SH FILES", "a", ".SH EXAMPLES", "b", ".SH FILES", "c"},
        {".SH \"SEE ALSO\"", ".SH", "SEE ALSO"},
        {".SH ONE", ".SS Failures", ".SS Notices", ".SS Failures"},
    };
    for (const std::vector<std::string>& page : cases) {
        EXPECT_EQ(repeatedHeadings(page).size(), 1u) << page.front() << " ...";
    }
    EXPECT_TRUE(repeatedHeadings({".SH ONE", ".SS Failures", ".SH TWO", ".SS Failures", ".SHIFT"}).empty());

    for (const char* page : {"docs/korvane.1", "docs/ja/korvane.1"}) {
        const std::vector<std::string> lines = testing::everyLine(readText(fs::path(KORVANE_SOURCE_DIR) / page));
        for (const std::string& heading : repeatedHeadings(lines)) {
            ADD_FAILURE() << page << " names a section a second time: " << heading;
        }
    }
}

// The READMEs' commands for Debian 12 are each one line, `sudo apt-get
// install -y PACKAGES && COMMAND`, which works as written on a fresh system
// (as root, without sudo). Every such line, split at its first `&&`.
struct ReadmeCommand {
    std::vector<std::string> packages;
    std::string command;  // what follows the install
};

std::vector<ReadmeCommand> readmeCommandsOf(const std::string& document) {
    const std::string install = "sudo apt-get install -y ";
    std::vector<ReadmeCommand> commands;
    for (const std::string& line : testing::everyLine(readText(fs::path(KORVANE_SOURCE_DIR) / document))) {
        if (line.rfind(install, 0) != 0) continue;
        const std::size_t end = line.find(" && ");
        if (end == std::string::npos) {
            ADD_FAILURE() << document << ": an install that is not followed by a command: " << line;
            continue;
        }
        ReadmeCommand c;
        std::istringstream names(line.substr(install.size(), end - install.size()));
        for (std::string name; names >> name;) c.packages.push_back(name);
        c.command = line.substr(end + 4);
        commands.push_back(c);
    }
    return commands;
}

// The READMEs give two commands to type one after the other: the first
// builds korvane and draws the example, the second builds everything and
// runs the tests; each installs first what it needs on a fresh Debian 12
// (make too, which cmake only recommends, and GoogleTest for the tests).
// CI runs them from README.md (.ci/run, .ci/reproducible), finding each by
// the start of its command; after the build, the rest of the first must
// draw both pictures into out/, print the example's output, and leave the
// shell where it was, or the second command, typed next, would not find the
// sources.
class QuickStart : public ::testing::TestWithParam<const char*> {};

TEST_P(QuickStart, DrawsTheExampleAndLeavesTheShellWhereItWas) {
    const std::string document = GetParam();
    const std::string mainJob = "cmake --preset release && cmake --build --preset release --target korvane && ";
    const std::string tests = "cmake --preset release && cmake --build --preset release && ctest --preset release";
    const std::vector<std::string> buildNeeds = {"cmake", "g++", "make"};
    const std::vector<std::string> testNeeds = {"cmake", "g++", "make", "libgtest-dev"};
    std::string rest;
    bool testCommand = false;
    for (const ReadmeCommand& c : readmeCommandsOf(document)) {
        if (c.command.rfind(mainJob, 0) == 0) {
            EXPECT_TRUE(rest.empty()) << document << " has two commands starting `" << mainJob << "`";
            EXPECT_EQ(c.packages, buildNeeds) << document << ": what the first command installs";
            rest = c.command.substr(mainJob.size());
        }
        if (c.command == tests) {
            EXPECT_FALSE(testCommand) << document << " has two commands `" << tests << "`";
            EXPECT_EQ(c.packages, testNeeds) << document << ": what the test command installs";
            testCommand = true;
        }
    }
    EXPECT_TRUE(testCommand) << document << " has no line `sudo apt-get install -y ... && " << tests << "`";
    ASSERT_FALSE(rest.empty()) << document << " has no line starting `sudo apt-get install -y ... && " << mainJob
                               << "`";

    // The layout the command expects after the build: the example in
    // examples/, and build/release/korvane (the built program, under the
    // emulator in a cross build).
    ScratchDir dir;
    fs::create_directories(dir / "examples");
    fs::create_directories(dir / "build" / "release");
    fs::copy_file(fs::path(KORVANE_SOURCE_DIR) / "examples" / "chirp.wav", dir / "examples" / "chirp.wav");
    const std::string launcher = "#!/bin/sh\nexec " + testing::builtCommandLine(KORVANE_BINARY, {}) + " \"$@\"\n";
    testing::writeFile(dir / "build" / "release" / "korvane", testing::Bytes(launcher.begin(), launcher.end()));
    fs::permissions(dir / "build" / "release" / "korvane", fs::perms::owner_exec, fs::perm_options::add);
    const std::string script = rest + "\ntouch shell-was-here\n";
    testing::writeFile(dir / "quick-start.sh", testing::Bytes(script.begin(), script.end()));

    const auto r = testing::runIn(dir.path(), "sh", {"quick-start.sh"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, realRun({"chirp.wav", "0.5", "1.1"})) << "the command is: " << rest;
    EXPECT_TRUE(fs::exists(dir / "out" / "leftWave.bmp"));
    EXPECT_TRUE(fs::exists(dir / "out" / "rightWave.bmp"));
    EXPECT_TRUE(fs::exists(dir / "shell-was-here")) << "the command leaves the shell in another folder: " << rest;
}

// Both READMEs give the same commands, in the same order: CI runs those of
// README.md.
TEST(ReadmeCommands, AreTheSameInBothReadmes) {
    const std::vector<ReadmeCommand> english = readmeCommandsOf("README.md");
    const std::vector<ReadmeCommand> japanese = readmeCommandsOf("README.ja.md");
    ASSERT_EQ(japanese.size(), english.size());
    for (std::size_t i = 0; i < english.size(); ++i) {
        EXPECT_EQ(japanese[i].packages, english[i].packages) << english[i].command;
        EXPECT_EQ(japanese[i].command, english[i].command);
    }
}

INSTANTIATE_TEST_SUITE_P(Readmes, QuickStart, ::testing::Values("README.md", "README.ja.md"), testNameOf);

}  // namespace
}  // namespace korvane
#endif
