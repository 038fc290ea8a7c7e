// Hostile input: files and arguments made to break korvane. Whatever it is
// given, a run ends with status 0 or -1, says why on standard error when it
// fails, leaves only whole pictures when it succeeds, closes every stream it
// opened, and takes memory and time in proportion to the file, not to the
// sizes the file declares. The sanitizer build runs the same tests and adds
// that no memory error or leak happens on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "conv_record/conv_record.h"
#include "file_io/file_io.h"
#include "main/cli.h"
#include "support/capture.h"
#include "support/cp932_expect.h"
#include "support/run_command.h"
#include "support/wave_builder.h"
#include "wave/wave.h"

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;  // the environment the children are given
#endif

#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANE_TEST_ASAN 1
#endif
#endif

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::Captured;
using testing::le32At;
using testing::formatBlock;
using testing::pcmFormat;
using testing::ScratchDir;
using testing::WaveBuilder;

const char* const kPictureNames[] = {"monoWave.bmp", "leftWave.bmp", "rightWave.bmp"};

// Makes `dir` the current directory for as long as it lives: korvane writes
// its pictures into the current directory.
class InDirectory {
public:
    explicit InDirectory(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
    ~InDirectory() { fs::current_path(previous_); }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    fs::path previous_;
};

// One whole run in this process, with both streams captured. The first
// argument is the input name; the command name is put before it.
Captured runInProcess(const std::vector<std::string>& args, Renderer renderer = Renderer::kColumns) {
    std::vector<std::string> texts{"korvane"};
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);
    return testing::captureStreams([&] { return runCommand(static_cast<int>(texts.size()), argv.data(), renderer); });
}

// The reader alone on a file, with its output swallowed; on POSIX systems
// also through a pipe, which it walks as it reads.
// Returns the two statuses (the second is the first where there are no
// pipes). A failed read leaves no source behind.
std::pair<int, int> readQuietly(const std::string& path) {
    std::vector<std::string> names = {path};
#ifndef _WIN32
    const Bytes bytes = testing::readFile(path);
    std::optional<testing::PipedInput> piped;
    if (bytes.size() < 60000) {  // small enough for the pipe's buffer
        piped.emplace(bytes);
        names.push_back(piped->name());
    }
#endif
    int status[2];
    for (std::size_t i = 0; i < 2; ++i) {
        if (i == names.size()) {
            status[i] = status[0];
            break;
        }
        ConvRecord record;
        status[i] = testing::captureStreams([&] { return readWave(names[i].c_str(), &record); }).status;
        if (status[i] != 0) {
            EXPECT_EQ(record.samples.get(), nullptr);
            EXPECT_EQ(record.source.file, nullptr);
            EXPECT_EQ(record.source.held.blocks, nullptr);
        }
    }
    return {status[0], status[1]};
}

void removePictures(const fs::path& dir) {
    for (const char* name : kPictureNames) fs::remove(dir / name);
}

std::vector<std::string> picturesIn(const fs::path& dir) {
    std::vector<std::string> found;
    for (const char* name : kPictureNames) {
        if (fs::exists(dir / name)) found.push_back(name);
    }
    return found;
}

// A written picture is whole: as long as its header says, with the width and
// height that were asked for and 24-bit rows padded to four bytes.
void expectWholePicture(const fs::path& path, std::int64_t width, std::int64_t height) {
    SCOPED_TRACE(path.filename().string());
    const Bytes b = testing::readFile(path);
    ASSERT_GE(b.size(), 54u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32At(b, 2), b.size()) << "bfSize";
    EXPECT_EQ(le32At(b, 10), 54u);
    EXPECT_EQ(static_cast<std::int32_t>(le32At(b, 18)), width);
    EXPECT_EQ(static_cast<std::int32_t>(le32At(b, 22)), height);
    EXPECT_EQ(b[28], 24);
    const std::int64_t stride = height == 0 ? 0 : (3 * width + 3) / 4 * 4;
    EXPECT_EQ(static_cast<std::int64_t>(b.size()), 54 + stride * height);
}

// ---------------------------------------------------------------------------
// Random files through the whole run.

// Valid files of every shape the reader accepts, and where their chunk size
// fields lie.
struct Seed {
    Bytes file;
    std::vector<std::size_t> sizeFields;
};

Seed seedOf(const Bytes& file) {
    Seed s{file, {4}};
    for (std::size_t at = 12; at + 8 <= file.size(); at += 8 + le32At(file, at + 4)) s.sizeFields.push_back(at + 4);
    return s;
}

std::vector<Seed> seeds() {
    Bytes ramp8;
    for (int i = 0; i < 48; ++i) ramp8.push_back(static_cast<std::uint8_t>(i * 37));
    std::vector<std::int16_t> wave16;
    for (int i = 0; i < 40; ++i) wave16.push_back(static_cast<std::int16_t>(i * 1597 - 30000));
    const Bytes samples = testing::samples16(wave16);
    return {
        seedOf(testing::pcmWave(1, 8000, 8, ramp8)),
        seedOf(testing::pcmWave(2, 100, 16, samples)),
        seedOf(testing::pcmWave(3, 50, 16, Bytes(samples.begin(), samples.begin() + 60))),
        seedOf(WaveBuilder().chunk("LIST", Bytes(7, 'i')).chunk("fmt ", pcmFormat(2, 20, 8))
                   .chunk("data", Bytes(ramp8.begin(), ramp8.begin() + 21)).chunk("LIST", Bytes(3, 'x')).bytes()),
        seedOf(WaveBuilder().chunk("data", Bytes(samples.begin(), samples.begin() + 16))
                   .chunk("fmt ", pcmFormat(1, 4, 16)).bytes()),
    };
}

// Sizes that sit on the edges the reader checks.
const std::uint32_t kEdgeSizes[] = {0, 1, 2, 15, 16, 17, 18, 0x7FFFFFEF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFF0,
                                    0xFFFFFFFF};

Bytes mutate(const Seed& seed, std::mt19937& rng) {
    Bytes b = seed.file;
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    const std::size_t changes = 1 + pick(4);
    for (std::size_t c = 0; c < changes && !b.empty(); ++c) {
        const std::size_t at = pick(b.size());
        switch (pick(7)) {
            case 0: b[at] ^= static_cast<std::uint8_t>(1u << pick(8)); break;
            case 1: b[at] = 0; break;
            case 2: b[at] = 0xFF; break;
            case 3: b[at] = static_cast<std::uint8_t>(pick(256)); break;
            case 4: b.resize(at); break;
            case 5: {
                const std::size_t field = seed.sizeFields[pick(seed.sizeFields.size())];
                if (field + 4 > b.size()) break;
                const std::uint32_t size = pick(2) == 0 ? kEdgeSizes[pick(std::size(kEdgeSizes))]
                                                        : static_cast<std::uint32_t>(rng());
                for (int k = 0; k < 4; ++k) b[field + k] = static_cast<std::uint8_t>(size >> (8 * k));
                break;
            }
            default: {
                // A stray chunk in front of the others.
                Bytes stray = {'J', 'U', 'N', 'K'};
                testing::appendLe32(&stray, static_cast<std::uint32_t>(pick(2) == 0 ? pick(4) : rng()));
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(12, b.size())), stray.begin(),
                         stray.end());
                break;
            }
        }
    }
    return b;
}

TEST(HostileInput, RandomFilesEndInZeroOrMinusOneWithWholePictures) {
    const char* const seconds[] = {"0", "0.01", "0.1", "0.5", "1", "3", "-0.5", "-1", "1e30", "-1e30", "abc", "nan",
                                   "1e39", "0.25s"};
    struct Size {
        const char* width;
        const char* height;
        std::int64_t w;
        std::int64_t h;
    };
    const Size sizes[] = {{"0", "0", 0, 0},   {"1", "1", 1, 1},      {"2", "3", 2, 3},       {"7", "5", 7, 5},
                          {"40", "9", 40, 9}, {"13", "0", 13, 0},    {"0", "11", 0, 11},     {"100", "30", 100, 30},
                          {"1e3", "8", 1, 8}, {"5x", " 6", 5, 6},    {"2147483647", "0", 2147483647, 0}};
    const std::vector<Seed> bases = seeds();
    const std::string completion = testing::cp932("\n[in.wav] を変換しました.\n");
    ScratchDir dir;
    InDirectory inside(dir.path());
    std::mt19937 rng(20240611);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    int succeeded = 0;
    int compared = 0;
    // Under an emulator (Wine, qemu, Node) every run costs many times more.
#if defined(_WIN32) || defined(__EMSCRIPTEN__)
    const int kReferenceEvery = 4;
#else
    const int kReferenceEvery = testing::emulatorWords().empty() ? 1 : 4;
#endif
    for (int run = 0; run < 3000; ++run) {
        const Bytes file = mutate(bases[pick(bases.size())], rng);
        testing::writeFile(dir / "in.wav", file);
        removePictures(dir.path());
        // Half the runs ask for a range that a file that survived its
        // mutations can give, so that the success side is tried often.
        const bool plainRange = pick(2) == 0;
        std::vector<std::string> args = {"in.wav", plainRange ? "0" : seconds[pick(std::size(seconds))],
                                         plainRange ? "3" : seconds[pick(std::size(seconds))]};
        Size size{"800", "200", 800, 200};
        if (pick(20) != 0) {
            size = sizes[pick(std::size(sizes))];
            args.push_back(size.width);
            args.push_back(size.height);
        }
        const Captured o = runInProcess(args);
        SCOPED_TRACE("run " + std::to_string(run) + ": " + args[1] + " " + args[2] + " " + size.width + "x" +
                     size.height);
        ASSERT_TRUE(o.status == 0 || o.status == -1) << o.status;
        const std::vector<std::string> pictures = picturesIn(dir.path());
        if (o.status == -1) {
            EXPECT_FALSE(o.err.empty());
            EXPECT_EQ(o.out.find(completion), std::string::npos);
            EXPECT_TRUE(pictures.empty()) << "a failed run left " << pictures.front();
        } else {
            ++succeeded;
            EXPECT_TRUE(o.out.size() >= completion.size() &&
                        o.out.compare(o.out.size() - completion.size(), completion.size(), completion) == 0);
            const bool mono = pictures == std::vector<std::string>{"monoWave.bmp"};
            const bool stereo = pictures == std::vector<std::string>{"leftWave.bmp", "rightWave.bmp"};
            EXPECT_TRUE(mono || stereo) << pictures.size() << " pictures";
            for (const std::string& name : pictures) expectWholePicture(dir / name, size.w, size.h);
        }
        // The reference renderer on the same file: the same run, byte for
        // byte (every run natively, every fourth under an emulator; not for
        // the widest pictures, which it walks across point by point).
        if (size.w <= 1000 && (run % kReferenceEvery) == 0) {
            std::vector<Bytes> drawn;
            for (const std::string& name : pictures) drawn.push_back(testing::readFile(dir / name));
            removePictures(dir.path());
            const Captured r = runInProcess(args, Renderer::kReference);
            EXPECT_EQ(r.status, o.status);
            EXPECT_EQ(r.out, o.out);
            EXPECT_EQ(r.err, o.err);
            ASSERT_EQ(picturesIn(dir.path()), pictures);
            for (std::size_t i = 0; i < pictures.size(); ++i) {
                EXPECT_TRUE(testing::readFile(dir / pictures[i]) == drawn[i]) << pictures[i];
            }
            ++compared;
        }
        if (::testing::Test::HasFailure()) break;  // one failing run says enough
    }
    EXPECT_GT(compared, 3000 / kReferenceEvery / 2);
    // Enough files survive their mutations for the success side to be tried.
    EXPECT_GT(succeeded, 300);
}

#ifndef _WIN32
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Runs `args` again with the file "in.wav" of the current directory `dir`,
// which holds `bytes`, replaced by a pipe of those bytes, which the reader
// walks as it reads: everything must come out as in `fromFile`, the run of
// the file, but for the input's name.
void expectPipeRunsAsFile(const fs::path& dir, const Bytes& bytes, const Captured& fromFile,
                          std::vector<std::string> args) {
    std::vector<Bytes> pictures;
    for (const char* picture : kPictureNames) {
        pictures.push_back(fs::exists(dir / picture) ? testing::readFile(dir / picture) : Bytes{});
    }
    removePictures(dir);
    ASSERT_LT(bytes.size(), 60000u);  // small enough for the pipe's buffer
    const testing::PipedInput input(bytes);
    const std::string name = input.name();
    args[0] = name;
    const Captured piped = runInProcess(args);
    EXPECT_EQ(piped.status, fromFile.status);
    EXPECT_EQ(piped.out, replaceAll(fromFile.out, "[in.wav]", "[" + name + "]"));
    EXPECT_EQ(piped.err, fromFile.err);
    for (std::size_t i = 0; i < std::size(kPictureNames); ++i) {
        const fs::path picture = dir / kPictureNames[i];
        EXPECT_TRUE((fs::exists(picture) ? testing::readFile(picture) : Bytes{}) == pictures[i]) << kPictureNames[i];
    }
}
#endif

// Every byte of the first 60 of `valid`, changed every way a byte can be,
// then `valid` cut one byte at a time.
void addHeaderVariants(const Bytes& valid, std::vector<Bytes>* variants) {
    for (std::size_t at = 0; at < std::min<std::size_t>(60, valid.size()); ++at) {
        std::vector<std::uint8_t> values = {static_cast<std::uint8_t>(~valid[at]), 0x00, 0xFF};
        for (int bit = 0; bit < 8; ++bit) values.push_back(static_cast<std::uint8_t>(valid[at] ^ (1u << bit)));
        for (std::uint8_t v : values) {
            Bytes b = valid;
            b[at] = v;
            variants->push_back(b);
        }
    }
    for (std::size_t length = 0; length < valid.size(); ++length) {
        variants->emplace_back(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length));
    }
}

// Every header byte changed and every truncation: the reader and the whole
// run end in 0 or -1, and where there are pipes, a pipe of the same bytes
// gives the same run.
TEST(HostileInput, EveryHeaderByteChangedAndEveryTruncation) {
    const Bytes samples = testing::samples16({-32768, 32767, 0, 1, 2, -2, 100, -100});
    std::vector<Bytes> variants;
    addHeaderVariants(
        WaveBuilder().chunk("fmt ", pcmFormat(2, 20, 16)).chunk("LIST", Bytes(6, 'n')).chunk("data", samples).bytes(),
        &variants);
    // Odd bodies with and without their pad bytes, and a format chunk
    // declared 15 bytes whose 16th byte is a pad byte.
    addHeaderVariants(WaveBuilder().chunk("LIST", Bytes(5, 'n')).raw({0}).chunk("fmt ", 15, pcmFormat(1, 20, 8))
                          .chunk("data", Bytes(samples.begin(), samples.begin() + 7)).raw({0}).chunk("junk", {1})
                          .chunk("odd ", {2, 3, 4}).raw({0}).bytes(),
                      &variants);
    // More bytes after the "data" body than a stream keeps to step back
    // over: a pipe must stop reading the body where its declared size ends.
    // The file whole and cut anywhere.
    const Bytes longTail =
        WaveBuilder().chunk("fmt ", pcmFormat(2, 20, 16)).chunk("data", samples).chunk("LIST", Bytes(40, 'x')).bytes();
    for (std::size_t length = 0; length <= longTail.size(); ++length) {
        variants.emplace_back(longTail.begin(), longTail.begin() + static_cast<std::ptrdiff_t>(length));
    }
    ScratchDir dir;
    InDirectory inside(dir.path());
    const std::string path = (dir / "in.wav").string();
    const std::vector<std::string> args = {"in.wav", "0", "1", "9", "7"};
    for (std::size_t i = 0; i < variants.size(); ++i) {
        SCOPED_TRACE("variant " + std::to_string(i));
        testing::writeFile(path, variants[i]);
        const auto [fromFile, fromPipe] = readQuietly(path);
        EXPECT_TRUE(fromFile == 0 || fromFile == -1) << fromFile;
        EXPECT_EQ(fromPipe, fromFile);
        removePictures(dir.path());
        const Captured o = runInProcess(args);
        EXPECT_TRUE(o.status == 0 || o.status == -1) << o.status;
        if (fromFile == -1) {
            EXPECT_EQ(o.status, -1);
        }
#ifndef _WIN32
        expectPipeRunsAsFile(dir.path(), variants[i], o, args);
#endif
        if (::testing::Test::HasFailure()) break;  // one failing variant says enough
    }
}

// A picture without rows or without columns is its 54 header bytes, however
// wide or tall it is declared; the widest ones once overflowed the row size.
TEST(HostileInput, PicturesWithoutRowsOrColumnsTakeAnySize) {
    const struct {
        const char* width;
        const char* height;
        std::int64_t w;
        std::int64_t h;
    } cases[] = {
        {"715827882", "0", 715827882, 0},   {"715827883", "0", 715827883, 0}, {"2147483647", "0", 2147483647, 0},
        {"0", "2147483647", 0, 2147483647}, {"0", "0", 0, 0},
    };
    ScratchDir dir;
    InDirectory inside(dir.path());
    testing::writeFile(dir / "in.wav", testing::pcmWave(2, 8000, 16, Bytes(64, 0x11)));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.width) + "x" + c.height);
        removePictures(dir.path());
        const Captured o = runInProcess({"in.wav", "0", "1", c.width, c.height});
        ASSERT_EQ(o.status, 0) << o.err;
        expectWholePicture(dir / "leftWave.bmp", c.w, c.h);
        expectWholePicture(dir / "rightWave.bmp", c.w, c.h);
        EXPECT_EQ(fs::file_size(dir / "leftWave.bmp"), 54u);
    }
}

// ---------------------------------------------------------------------------
// A walk over very many chunks: each one is reported once, and the data
// after them is still found.

TEST(HostileInput, HundredThousandTinyChunksAreEachReportedOnce) {
    constexpr int kChunks = 100000;
    WaveBuilder builder;
    builder.chunk("fmt ", pcmFormat(1, 8000, 8));
    for (int i = 0; i < kChunks; ++i) builder.chunk(i % 2 == 0 ? "tiny" : "odd1", Bytes(i % 2, 0x5A));
    builder.chunk("data", {1, 2, 3});
    ScratchDir dir;
    const std::string path = (dir / "many.wav").string();
    builder.write(path);

    ConvRecord record;
    const Captured read = testing::captureStreams([&] { return readWave(path.c_str(), &record); });
    const std::string& out = read.out;
    ASSERT_EQ(read.status, 0);
    EXPECT_EQ(record.dataSize, 3);

    auto count = [&](const std::string& line) {
        std::size_t n = 0;
        for (std::size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + line.size())) ++n;
        return n;
    };
    EXPECT_EQ(count(testing::cp932(" \"tiny\"の長さ: 0 [bytes]\n")), static_cast<std::size_t>(kChunks / 2));
    EXPECT_EQ(count(testing::cp932(" \"odd1\"の長さ: 1 [bytes]\n")), static_cast<std::size_t>(kChunks / 2));
}

#ifndef _WIN32

// ---------------------------------------------------------------------------
// Streams: every path through a run closes what it opened.

std::size_t openDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

TEST(HostileInput, EveryPathClosesItsStreams) {
    ScratchDir dir;
    InDirectory inside(dir.path());
    const Bytes fmt8 = pcmFormat(1, 8000, 8);
    const struct {
        const char* name;
        Bytes file;
    } inputs[] = {
        {"empty", {}},
        {"short", Bytes(11, 'R')},
        {"not-wave", WaveBuilder("RIFF", "AVI ").bytes()},
        {"not-riff", WaveBuilder("RIFX", "WAVE").bytes()},
        {"float", WaveBuilder().chunk("fmt ", formatBlock(3, 1, 8000, 32000, 4, 32)).bytes()},
        {"bits24", WaveBuilder().chunk("fmt ", formatBlock(1, 1, 8000, 24000, 3, 24)).bytes()},
        {"no-channels", WaveBuilder().chunk("fmt ", formatBlock(1, 0, 8000, 8000, 1, 8)).bytes()},
        {"fmt-cut", WaveBuilder().chunk("fmt ", 16, {1, 0, 1, 0}).bytes()},
        {"no-fmt", WaveBuilder().chunk("data", {1, 2}).bytes()},
        {"no-data", WaveBuilder().chunk("fmt ", fmt8).bytes()},
        {"empty-data", WaveBuilder().chunk("fmt ", fmt8).chunk("data", {}).bytes()},
        {"data-past-end", WaveBuilder().chunk("fmt ", fmt8).chunk("data", 100, Bytes(9, 1)).bytes()},
        {"data-4gib", WaveBuilder().chunk("fmt ", fmt8).chunk("data", 0xFFFFFFFF, Bytes(9, 1)).bytes()},
        {"mono", testing::pcmWave(1, 8000, 8, Bytes(40, 0x80))},
        {"stereo", testing::pcmWave(2, 8000, 16, Bytes(40, 0x20))},
    };
    const std::vector<std::vector<std::string>> argumentSets = {
        {"0", "1", "10", "10"}, {"0", "1"}, {"-1", "1", "5", "5"}, {"0", "-1", "5", "5"}, {"100", "1", "5", "5"},
        {"0", "1", "-5", "5"},  {"nan", "1"}};
    fs::create_directory(dir / "blocked");
    fs::create_directory(dir / "blocked" / "rightWave.bmp");  // the second picture cannot be created

    const std::size_t before = openDescriptors();
    for (int round = 0; round < 3; ++round) {
        for (const auto& input : inputs) {
            testing::writeFile(dir / input.name, input.file);
            readQuietly(input.name);
            for (const auto& set : argumentSets) {
                std::vector<std::string> args{input.name};
                args.insert(args.end(), set.begin(), set.end());
                runInProcess(args, Renderer::kColumns);
                runInProcess(args, Renderer::kReference);
            }
        }
        runInProcess({"missing.wav", "0", "1"});
        runInProcess({"in.wav"});  // usage
        {
            InDirectory blocked(dir / "blocked");
            testing::writeFile(dir / "blocked" / "in.wav", testing::pcmWave(2, 8000, 8, Bytes(20, 3)));
            EXPECT_EQ(runInProcess({"in.wav", "0", "1", "4", "4"}).status, -1);
        }
        // A pipe, which the reader walks as it reads.
        {
            const testing::PipedInput piped(testing::pcmWave(2, 8000, 16, Bytes(40, 0x20)));
            EXPECT_EQ(runInProcess({piped.name(), "0", "1", "4", "4"}).status, 0);
        }
    }
    EXPECT_EQ(openDescriptors(), before);
}

// ---------------------------------------------------------------------------
// Memory: files under 1 KB that declare chunks of up to 4 GiB.

#ifndef __EMSCRIPTEN__

struct ChildRun {
    int status;    // the exit status as a shell sees it, or 1000 + the signal
    std::string out;
    std::string err;
    long peakKiB;  // the child's largest resident set
};

// How a child is kept from allocating far more than the file holds. In the
// sanitizer build, whose shadow memory takes terabytes of address space, the
// allocator aborts on any block over 16 MiB. Otherwise the address space is
// limited to 64 MiB: natively by the kernel (RLIMIT_AS); under qemu-user,
// whose own memory that limit would bind too, and which therefore accepts a
// guest's setrlimit of it without applying it, by qemu (`-R 64M`). qemu-arm
// cannot: the page it keeps for the guest at 0xffff0000 must lie inside
// that space.
enum class Cap { kAllocator, kKernel, kEmulator, kNone };

Cap capOfThisBuild() {
#ifdef KORVANE_TEST_ASAN
    return Cap::kAllocator;
#else
    const std::vector<std::string> emulator = testing::emulatorWords();
    if (emulator.empty()) return Cap::kKernel;
    const std::string name = fs::path(emulator.front()).filename().string();
    if (name.rfind("qemu-", 0) != 0 || name == "qemu-arm" || name == "qemu-armeb") return Cap::kNone;
    return Cap::kEmulator;
#endif
}

// Runs the built korvane in `dir`, keeping what it writes on each stream.
// With `capped` an attempt to allocate far more than the file holds fails,
// which changes the outcome (see Cap). `start` is the shell text before
// korvane's command line: "exec" by default, or for example "yes |" to give
// it a pipe, or "<in.wav exec" a file, as standard input.
//
// The child is started by posix_spawn through sh, which changes directory,
// sets the limit and then starts korvane: fork() in a program that
// qemu-i386 runs leaves the child hanging.
ChildRun runChild(const fs::path& dir, const std::vector<std::string>& args, bool capped,
                  const std::string& start = "exec") {
    const Cap cap = capOfThisBuild();
    const std::string limit = capped && cap == Cap::kKernel ? "ulimit -v 65536 && " : "";
    std::vector<std::string> texts{"sh", "-c", "cd \"$1\" && shift && " + limit + start + " \"$@\"", "sh",
                                   dir.string()};
    const std::vector<std::string> emulator = testing::emulatorWords();
    texts.insert(texts.end(), emulator.begin(), emulator.end());
    if (capped && cap == Cap::kEmulator) {
        texts.push_back("-R");
        texts.push_back("64M");
    }
    texts.push_back(KORVANE_BINARY);
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);

    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    if (cap == Cap::kAllocator) {
        // The sanitizer keeps freed blocks aside (its quarantine), resident:
        // a run that frees one picture's row and makes the next would count
        // both. The peak is to be the program's own.
        const char* given = std::getenv("ASAN_OPTIONS");
        std::erase_if(environment, [](const std::string& e) { return e.rfind("ASAN_OPTIONS=", 0) == 0; });
        environment.push_back(std::string("ASAN_OPTIONS=") + (given != nullptr ? given : "") + ":quarantine_size_mb=0" +
                              (capped ? ":max_allocation_size_mb=16:allocator_may_return_null=0" : ""));
    }
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    const fs::path outPath = dir.parent_path() / (dir.filename().string() + ".child-out");
    const fs::path errPath = dir.parent_path() / (dir.filename().string() + ".child-err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::fflush(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, "/bin/sh", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    if (spawned != 0) return {-1, "", "", 0};
    int raw = 0;
    rusage usage{};
    EXPECT_EQ(wait4(child, &raw, 0, &usage), child);
    const Bytes out = testing::readFile(outPath);
    const Bytes err = testing::readFile(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + WTERMSIG(raw), std::string(out.begin(), out.end()),
            std::string(err.begin(), err.end()), usage.ru_maxrss};
}

#endif  // __EMSCRIPTEN__

TEST(HostileInput, DeclaredSizesDoNotDecideTheMemoryTaken) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "WebAssembly cannot start a child with a capped address space, nor learn its peak memory "
                    "(no setrlimit, fork or wait4): the native and emulated builds run this test";
#else
    const Bytes fmt8 = pcmFormat(1, 8000, 8);
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"data of 4 GiB - 1", WaveBuilder().chunk("fmt ", fmt8).chunk("data", 0xFFFFFFFF, Bytes(600, 7)).bytes()},
        {"data of 2 GiB", WaveBuilder().chunk("fmt ", fmt8).chunk("data", 0x80000000, Bytes(600, 7)).bytes()},
        {"data of 2 GiB - 1", WaveBuilder().chunk("fmt ", fmt8).chunk("data", 0x7FFFFFFF, Bytes(600, 7)).bytes()},
        {"data of 256 MiB", WaveBuilder().chunk("fmt ", fmt8).chunk("data", 0x10000000, Bytes(600, 7)).bytes()},
        {"data of 64 MiB + 1", WaveBuilder().chunk("fmt ", fmt8).chunk("data", 0x04000001, Bytes(600, 7)).bytes()},
        {"a whole data chunk, then one of 4 GiB - 1",
         WaveBuilder().chunk("fmt ", fmt8).chunk("data", Bytes(300, 9)).chunk("data", 0xFFFFFFFF, Bytes(300, 7))
             .bytes()},
        {"format chunk of 4 GiB - 1", WaveBuilder().chunk("fmt ", 0xFFFFFFFF, fmt8).chunk("data", Bytes(600, 7)).bytes()},
        {"LIST of 4 GiB - 16 before the format",
         WaveBuilder().chunk("LIST", 0xFFFFFFF0, {}).chunk("fmt ", fmt8).chunk("data", Bytes(600, 7)).bytes()},
        {"LIST of 2 GiB - 1 after the data",
         WaveBuilder().chunk("fmt ", fmt8).chunk("data", Bytes(600, 7)).chunk("LIST", 0x7FFFFFFF, {}).bytes()},
        {"RIFF size of 4 GiB - 1",
         [&] {
             Bytes b = testing::pcmWave(1, 8000, 8, Bytes(600, 7));
             for (int k = 4; k < 8; ++k) b[k] = 0xFF;
             return b;
         }()},
    };
    const std::vector<std::string> args = {"in.wav", "0", "1", "100", "50"};
    ScratchDir dir;
    if (capOfThisBuild() == Cap::kNone) {
        // Said on every run, so that the weaker check is never taken for the
        // whole one: the outcomes and the resident memory are still compared.
        std::printf("note: %s cannot limit korvane's address space; only its resident memory is checked\n",
                    testing::emulatorWords().front().c_str());
    }

    const Bytes valid = testing::pcmWave(1, 8000, 8, Bytes(600, 7));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.file.size(), 1024u);
        // What a valid file of the same size takes, picture included,
        // measured next to each case: a child's peak counts the resident
        // memory of this process when it was started, which grows as the
        // test goes on (under the sanitizers by more than a megabyte).
        testing::writeFile(dir / "in.wav", valid);
        removePictures(dir.path());
        const ChildRun baseline = runChild(dir.path(), args, true);
        ASSERT_EQ(baseline.status, 0) << "a valid file must run within the cap: " << baseline.err;
        testing::writeFile(dir / "in.wav", c.file);
        removePictures(dir.path());
        const ChildRun free = runChild(dir.path(), args, false);
        removePictures(dir.path());
        const ChildRun capped = runChild(dir.path(), args, true);
        // The outcome does not depend on how much memory the declared sizes
        // would need, and the resident peak stays within a megabyte of the
        // valid file's.
        EXPECT_EQ(capped.status, free.status);
        EXPECT_EQ(capped.err, free.err);
        EXPECT_LE(capped.peakKiB, baseline.peakKiB + 1024) << "baseline " << baseline.peakKiB << " KiB";
        EXPECT_LE(free.peakKiB, baseline.peakKiB + 1024) << "baseline " << baseline.peakKiB << " KiB";
    }
#endif
}

TEST(HostileInput, AVeryWidePictureTakesTheMemoryOfItsFramesAndPicture) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "WebAssembly cannot start a child with a capped address space (see above)";
#else
    // 1.5 M stereo frames (6 MB) drawn 5 000 000 pixels wide: half a frame
    // per column, where column summaries would take 36 MB and more, past
    // the cap (and past the sanitizer build's 16 MiB for one block). The
    // run holds the range's frames and a picture row of 15 MB instead, and
    // draws under the cap what it draws without one.
    //
    // A child's peak counts the largest resident memory this process had
    // when it was started: the file is written a piece at a time, so that
    // it never holds the whole.
    constexpr std::uint32_t kFrames = 1500000;
    ScratchDir dir;
    {
        Bytes head = WaveBuilder().chunk("fmt ", pcmFormat(2, 44100, 16)).chunk("data", kFrames * 4, {}).bytes();
        const std::uint32_t riffSize = testing::le32At(head, 4) + kFrames * 4;
        for (int k = 0; k < 4; ++k) head[4 + k] = static_cast<std::uint8_t>(riffSize >> (8 * k));
        const OwnedFile out(std::fopen((dir / "in.wav").string().c_str(), "wb"));
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(head.data(), 1, head.size(), out.get()), head.size());
        Bytes piece;
        for (std::int64_t i = 0; i < kFrames; ++i) {
            testing::appendLe16(&piece, static_cast<std::uint16_t>(i * 7919 % 65536));
            testing::appendLe16(&piece, static_cast<std::uint16_t>(i * 104729 % 65536));
            if (piece.size() == 65536 || i + 1 == kFrames) {
                ASSERT_EQ(std::fwrite(piece.data(), 1, piece.size(), out.get()), piece.size());
                piece.clear();
            }
        }
    }
    // The run takes what the frames and the picture take, over what the
    // same file drawn one pixel wide takes, with an eighth more for the
    // sanitizers' shadow of them and a megabyte: summaries of its columns
    // would take 36 MB more. Both are run before this process reads a
    // picture.
    const ChildRun narrow = runChild(dir.path(), {"in.wav", "0", "1000", "1", "1"}, false);
    ASSERT_EQ(narrow.status, 0) << narrow.err;
    removePictures(dir.path());
    const std::vector<std::string> args = {"in.wav", "0", "1000", "5000000", "1"};
    const ChildRun free = runChild(dir.path(), args, false);
    ASSERT_EQ(free.status, 0) << free.err;
    const long heldKiB = static_cast<long>(std::int64_t{kFrames} * 4 + std::int64_t{5000000} * 3) / 1024;
    EXPECT_LE(free.peakKiB, narrow.peakKiB + heldKiB + heldKiB / 8 + 1024)
        << "one pixel wide " << narrow.peakKiB << " KiB, frames and picture " << heldKiB << " KiB";
    std::printf("peak %ld KiB: one pixel wide %ld KiB, frames and picture %ld KiB\n", free.peakKiB, narrow.peakKiB,
                heldKiB);
    const Bytes left = testing::readFile(dir / "leftWave.bmp");
    const Bytes right = testing::readFile(dir / "rightWave.bmp");
    removePictures(dir.path());
    const ChildRun capped = runChild(dir.path(), args, true);
    EXPECT_EQ(capped.status, 0) << capped.err;
    EXPECT_EQ(capped.out, free.out);
    EXPECT_EQ(capped.err, free.err);
    EXPECT_TRUE(testing::readFile(dir / "leftWave.bmp") == left);
    EXPECT_TRUE(testing::readFile(dir / "rightWave.bmp") == right);
#endif
}

// The stream tests start korvane as a child fed by a shell pipeline and
// measure it; WebAssembly has no child processes of its own (see above).
#ifndef __EMSCRIPTEN__

// ---------------------------------------------------------------------------
// Streams: a pipe is read as the walk goes, so it takes memory for its "data"
// body, not for all it delivers, and ends where a file of its bytes ends.

TEST(HostileInput, APipeIsHeldOnlyForItsDataBody) {
    // 100 MB of "JUNK" before the format and the data, under the same cap
    // as the files above: only the data is kept.
    constexpr std::uint32_t kJunkBytes = 100000000;
    Bytes junk = {'J', 'U', 'N', 'K'};
    testing::appendLe32(&junk, kJunkBytes);
    Bytes chunks = testing::pcmWave(2, 8000, 16, testing::samples16({-30000, 30000, 5, -5, 1000, -1000, 0, 7}));
    chunks.erase(chunks.begin(), chunks.begin() + 12);  // the RIFF header goes first, alone
    ScratchDir dir;
    testing::writeFile(dir / "riff.bin", WaveBuilder().bytes());
    testing::writeFile(dir / "junk.bin", junk);
    testing::writeFile(dir / "chunks.bin", chunks);
    const std::vector<std::string> args = {"/dev/stdin", "0", "1", "60", "20"};
    const ChildRun small = runChild(dir.path(), args, true, "cat riff.bin chunks.bin |");
    ASSERT_EQ(small.status, 0) << small.err;
    const Bytes smallLeft = testing::readFile(dir / "leftWave.bmp");
    removePictures(dir.path());
    const std::string junkBody = "head -c " + std::to_string(kJunkBytes) + " /dev/zero";
    const ChildRun big =
        runChild(dir.path(), args, true, "{ cat riff.bin junk.bin && " + junkBody + " && cat chunks.bin; } |");
    ASSERT_EQ(big.status, 0) << big.err;
    EXPECT_EQ(big.err, small.err);
    EXPECT_NE(big.out.find(testing::cp932(" \"JUNK\"の長さ: 100000000 [bytes]\n")), std::string::npos);
    EXPECT_TRUE(testing::readFile(dir / "leftWave.bmp") == smallLeft);
    EXPECT_LE(big.peakKiB, small.peakKiB + 1024) << "small " << small.peakKiB << " KiB";
}

TEST(HostileInput, APipeHoldsOneDataBodyAtATime) {
    // Three "data" chunks through a pipe: each takes the place of the one
    // before, which is let go before the next is read, so the run takes the
    // memory of one body, within the cap, and draws the last. The bodies
    // are as large as the cap leaves room for one of (the sanitizer build's
    // cap is on single blocks, and its freed memory is held back a while:
    // there the run is only required to draw the same pictures).
    const bool sanitized = capOfThisBuild() == Cap::kAllocator;
    const std::int64_t bodyBytes = std::int64_t{sanitized ? 4 : 24} << 20;
    const Bytes last = testing::samples16({-30000, 30000, 5, -5, 1000, -1000, 0, 7});
    Bytes head = WaveBuilder().chunk("fmt ", pcmFormat(2, 8000, 16)).bytes();
    Bytes dataHeader = {'d', 'a', 't', 'a'};
    testing::appendLe32(&dataHeader, static_cast<std::uint32_t>(bodyBytes));
    Bytes tail = {'d', 'a', 't', 'a'};
    testing::appendLe32(&tail, static_cast<std::uint32_t>(last.size()));
    tail.insert(tail.end(), last.begin(), last.end());
    ScratchDir dir;
    testing::writeFile(dir / "head.bin", head);
    testing::writeFile(dir / "data.bin", dataHeader);
    testing::writeFile(dir / "tail.bin", tail);
    const std::vector<std::string> args = {"/dev/stdin", "0", "1", "60", "20"};
    const ChildRun one = runChild(dir.path(), args, true, "cat head.bin tail.bin |");
    ASSERT_EQ(one.status, 0) << one.err;
    const Bytes oneLeft = testing::readFile(dir / "leftWave.bmp");
    removePictures(dir.path());
    const std::string body = "head -c " + std::to_string(bodyBytes) + " /dev/zero";
    const ChildRun three = runChild(
        dir.path(), args, true,
        "{ cat head.bin data.bin && " + body + " && cat data.bin && " + body + " && cat tail.bin; } |");
    ASSERT_EQ(three.status, 0) << three.err;
    EXPECT_TRUE(testing::readFile(dir / "leftWave.bmp") == oneLeft);
    if (!sanitized) {
        EXPECT_LE(three.peakKiB, one.peakKiB + bodyBytes / 1024 + bodyBytes / 1024 / 2)
            << "one body " << bodyBytes / 1024 << " KiB, the run of the last body alone " << one.peakKiB << " KiB";
    }
}

TEST(HostileInput, APipeIsNotHeldForADataChunkOfTwoGibibytes) {
    // A file gives the memory text for a "data" chunk of 2^31 bytes that it
    // holds, the reading-failed text for one it holds a byte less of. A pipe
    // cannot tell which without reading the bytes: it reads and drops them,
    // within the cap.
    Bytes head = WaveBuilder().chunk("fmt ", pcmFormat(1, 8000, 8)).bytes();
    head.insert(head.end(), {'d', 'a', 't', 'a'});
    testing::appendLe32(&head, 0x80000000);
    ScratchDir dir;
    testing::writeFile(dir / "head.bin", head);
    const std::string lengths = " \"fmt \"の長さ: 16 [bytes]\n\n \"data\" の長さ: -2147483648 [bytes]\n";
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {{"2147483648", "メモリが確保できません.\n"}, {"2147483647", "読み込みに失敗しました.\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string feed = std::string("{ cat head.bin && head -c ") + c.bytes + " /dev/zero; } |";
        const ChildRun r = runChild(dir.path(), {"/dev/stdin", "0", "1"}, true, feed);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, testing::cp932(lengths + c.text));
    }
}

TEST(HostileInput, AnEndlessPipeEndsAsAFileOfItsFirstBytes) {
    // `yes` never ends: its first 12 bytes are no RIFF header.
    ScratchDir dir;
    Bytes first;
    for (int i = 0; i < 2048; ++i) first.insert(first.end(), {'y', '\n'});
    testing::writeFile(dir / "first.txt", first);
    const std::vector<std::string> args = {"/dev/stdin", "0", "1"};
    const ChildRun fromFile = runChild(dir.path(), args, true, "<first.txt exec");
    const ChildRun fromPipe = runChild(dir.path(), args, true, "yes |");
    EXPECT_EQ(fromPipe.status, fromFile.status);
    EXPECT_EQ(fromPipe.out, fromFile.out);
    EXPECT_EQ(fromPipe.err, fromFile.err);
    EXPECT_EQ(fromFile.err, testing::cp932("'WAVE' が無い.\n"));
}

#endif  // __EMSCRIPTEN__

#endif  // _WIN32

}  // namespace
}  // namespace korvane
