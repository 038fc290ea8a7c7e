// Running the built korvane as a user would, in a directory of its own, and
// capturing what it writes on each stream.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace korvane::testing {

struct RunResult {
    int status = 0;  // the exit status as a shell sees it: -1 is 255
    std::string out;
    std::string err;
};

// What starts a program built with the tests (korvane, korvane-reference):
// nothing natively; in a cross build, the emulator and its options that run
// the tests themselves (CMAKE_CROSSCOMPILING_EMULATOR, for example
// `/usr/bin/qemu-arm -L /usr/arm-linux-gnueabihf`), since a shell cannot
// start a program made for another processor unless the system has a
// binfmt_misc handler for it. Empty on Windows, where the tests and the
// program run under the same Wine.
std::vector<std::string> emulatorWords();

// The shell command line that runs `program`, built with the tests, with
// `args`: the emulator's words, the program and the arguments, each quoted.
std::string builtCommandLine(const std::string& program, const std::vector<std::string>& args);

// Runs a shell command line in `dir` and captures both streams.
RunResult runLine(const std::filesystem::path& dir, const std::string& line);

// Runs `binary`, a program of this machine such as sh or python3, with
// `args` in `dir`. Arguments are passed in double quotes, so they may hold
// spaces but not quotes.
RunResult runIn(const std::filesystem::path& dir, const std::string& binary, const std::vector<std::string>& args);

// The same with a program built with the tests, under the emulator in a
// cross build.
RunResult runBuilt(const std::filesystem::path& dir, const std::string& program, const std::vector<std::string>& args);

// The same with korvane itself.
RunResult runKorvane(const std::filesystem::path& dir, const std::vector<std::string>& args);

// Runs korvane with both streams into one file, as `2>&1` does, and returns
// what that file holds.
std::string runKorvaneJoined(const std::filesystem::path& dir, const std::vector<std::string>& args);

#ifndef _WIN32
// A name that opens to a pipe holding `bytes`, as many as a pipe's buffer
// takes (tens of kilobytes), for code that opens its input by name. It opens
// once. Natively it is /dev/fd/N of a pipe of this process, written and
// closed at its writing end; in WebAssembly, whose pipes have no name that
// opens them, a named pipe (FIFO) that a `cat` started beside it feeds.
class PipedInput {
public:
    explicit PipedInput(const std::vector<std::uint8_t>& bytes);
    ~PipedInput();
    PipedInput(const PipedInput&) = delete;
    PipedInput& operator=(const PipedInput&) = delete;
    const std::string& name() const { return name_; }

private:
    std::string name_;
    int readEnd_ = -1;
    ScratchDir dir_;
};
#endif

}  // namespace korvane::testing
