// fuzz_run: one whole korvane run in-process, from the command line to the
// pictures, on a WAVE file and arguments that the fuzzer chooses.
//
// The first five bytes of an input choose the command line; the rest is the
// input file:
//   byte 0  bits 0-2: the number of arguments (mostly 3 or 5, sometimes a
//           wrong number); bits 3-4: the input name (a file, the name of a
//           picture the run replaces, a missing file, a directory); bit 5:
//           draw with the reference renderer (small pictures only)
//   byte 1  START, an index into kSeconds
//   byte 2  LENGTH, an index into kSeconds
//   byte 3  WIDTH, an index into kSizes
//   byte 4  HEIGHT, an index into kSizes
//
// The input file and the pictures live in a scratch directory that each run
// enters and leaves; give libFuzzer an absolute -artifact_prefix, since a
// crash is recorded from inside it. Run with -close_fd_mask=3 to keep
// korvane's texts off the terminal (sanitizer reports still show).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "main/cli.h"
#include "scratch_dir.h"

namespace {

// Numbers, the edges of float and int32, and texts strtod reads as 0 or
// not-a-number.
const char* const kSeconds[] = {
    "0",     "1",     "0.5",   "0.001",      "2",           "10",         "100",       "-1",
    "-0.5",  "1e30",  "-1e30", "1e-30",      "3.4e38",      "1e39",       "abc",       "nan",
    "inf",   "-inf",  "1.5s",  "",           " 2",          "0x10",       "2147483647", "-2147483648",
    "4294967296", "0.0001", "0.25", "-0",    "1e-45",       "0.1",        "3",         "5e-324",
};

// Picture sides of at most a few hundred pixels, and texts that are rejected
// before anything is allocated (negative, beyond 32 bits) or that make a
// picture without pixels (any width with a height of 0, and the reverse).
const char* const kSizes[] = {
    "0",   "1",   "2",   "3",          "4",           "5",           "7",          "8",
    "16",  "100", "255", "256",        "300",         "-1",          "-300",       "2147483647",
    "-2147483648", "4294967296", "99999999999999999999", "1e30", "abc", "nan", "400x", " +7",
    "715827882", "0x10", "", "2",      "64",          "33",          "1",          "0",
};

// Argument counts: the two valid ones, and a few wrong ones.
const int kArgumentCounts[] = {3, 5, 5, 5, 0, 2, 4, 6};

const char* const kInputNames[] = {"in.wav", "monoWave.bmp", "missing.wav", "."};

template <typename T, std::size_t N>
const T& pick(const T (&table)[N], std::uint8_t byte) {
    return table[byte % N];
}

bool smallSide(const char* text) {
    const long long side = std::strtoll(text, nullptr, 10);
    return side >= -1000 && side <= 1000;
}

// The run writes its pictures into the current directory, so each run is
// made inside the scratch directory. libFuzzer itself reads its corpus and
// writes new inputs by paths relative to the directory it was started in, so
// that directory is entered again after each run.
class Workplace {
public:
    Workplace()
        : home_(open(".", O_RDONLY | O_DIRECTORY)), scratch_(open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY)) {
        if (home_ < 0 || scratch_ < 0) std::abort();
    }
    ~Workplace() {
        close(home_);
        close(scratch_);
    }
    Workplace(const Workplace&) = delete;
    Workplace& operator=(const Workplace&) = delete;

    void enter() const {
        if (fchdir(scratch_) != 0) std::abort();
    }
    void leave() const {
        if (fchdir(home_) != 0) std::abort();
    }

private:
    korvane::fuzz::ScratchDir dir_;
    int home_;
    int scratch_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Workplace workplace;
    if (size < 5) return 0;
    const std::uint8_t shape = data[0];
    const std::string inputName = pick(kInputNames, static_cast<std::uint8_t>(shape >> 3 & 3));
    const std::string width = pick(kSizes, data[3]);
    const std::string height = pick(kSizes, data[4]);
    // The reference renderer visits every point of every segment: a picture
    // 2^31 - 1 columns wide without rows would take it minutes. It is not the
    // command's renderer, so it only gets pictures of a size it can draw.
    const bool reference = (shape & 0x20) != 0 && smallSide(width.c_str()) && smallSide(height.c_str());

    workplace.enter();
    if (inputName != "missing.wav" && inputName != ".") {
        korvane::fuzz::writeWhole(inputName.c_str(), data + 5, size - 5);
    }

    std::string texts[] = {"korvane", inputName, pick(kSeconds, data[1]), pick(kSeconds, data[2]), width, height,
                           "extra"};
    char* argv[std::size(texts) + 1];
    for (std::size_t i = 0; i < std::size(texts); ++i) argv[i] = texts[i].data();
    argv[std::size(texts)] = nullptr;
    const int argc = 1 + pick(kArgumentCounts, shape & 7);
    argv[argc] = nullptr;
    const int status = korvane::runCommand(argc, argv, reference ? korvane::Renderer::kReference : korvane::Renderer::kColumns);
    workplace.leave();
    if (status != 0 && status != -1) std::abort();
    return 0;
}
