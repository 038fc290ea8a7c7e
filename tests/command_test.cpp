// The built korvane run as a user runs it: arguments, exit status, the exact
// bytes of both streams, and the pictures it leaves behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/cp932_expect.h"
#include "support/run_command.h"
#include "support/wave_builder.h"

#ifndef _WIN32
#include <unistd.h>

#include <cstdio>
#include <fstream>
#endif

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::le32At;
using testing::cp932;
using testing::formatLines;
using testing::runKorvane;
using testing::ScratchDir;

constexpr int kFailed = 255;  // -1 as a shell sees it

const std::string kUsage =
    "wav ファイルをビットマップファイルへ変換します.\n\n"
    "引数に <入力ファイル名> <開始位置:秒> <長さ:秒> を指定してください.\n\n"
    "例 : korvane  foo.wav 10.1  1.1\n";

std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A picture as read back from its file.
struct Picture {
    int width;
    int height;
    Bytes pixels;
};

Picture load(const fs::path& path) {
    const Bytes b = testing::readFile(path);
    EXPECT_GE(b.size(), 54u);
    if (b.size() < 54) return {0, 0, {}};
    EXPECT_EQ(le32At(b, 2), b.size()) << "bfSize of " << path;
    return {static_cast<int>(le32At(b, 18)), static_cast<int>(le32At(b, 22)), Bytes(b.begin() + 54, b.end())};
}

// Pixel bytes of a white picture with the given pixels in one colour.
Bytes expectedPixels(int width, int height, const std::vector<std::pair<int, int>>& points, std::uint32_t rgb) {
    const int stride = (3 * width + 3) / 4 * 4;
    Bytes b(static_cast<std::size_t>(stride * height), 0xFF);
    for (auto [x, y] : points) {
        std::uint8_t* p = &b[static_cast<std::size_t>(y * stride + 3 * x)];
        p[0] = rgb & 0xFF;
        p[1] = (rgb >> 8) & 0xFF;
        p[2] = (rgb >> 16) & 0xFF;
    }
    return b;
}

#ifndef _WIN32
// Tools the tests borrow to make and check files. Missing tools skip a test,
// unless KORVANE_REQUIRE_TOOLS is set, as it is in CI. Only the POSIX tests
// below borrow any.
bool haveTool(const std::string& probe) {
    if (std::system((probe + " >/dev/null 2>&1").c_str()) == 0) return true;
    if (std::getenv("KORVANE_REQUIRE_TOOLS") != nullptr) ADD_FAILURE() << "required tool missing: " << probe;
    return false;
}
#endif

class Command : public ::testing::Test {
protected:
    fs::path write(const Bytes& bytes, const std::string& name = "in.wav") {
        testing::writeFile(dir_ / name, bytes);
        return dir_ / name;
    }
    ScratchDir dir_;
};

TEST_F(Command, WrongArgumentCountPrintsOnlyTheUsage) {
    const std::vector<std::vector<std::string>> lines = {
        {}, {"missing.wav"}, {"missing.wav", "0"}, {"missing.wav", "0", "1", "400"},
        {"missing.wav", "0", "1", "400", "100", "7"}};
    for (const auto& args : lines) {
        const auto r = runKorvane(dir_.path(), args);
        EXPECT_EQ(r.status, kFailed);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, cp932(kUsage)) << args.size() << " arguments";
    }
    EXPECT_TRUE(filesIn(dir_.path()).empty());
}

TEST_F(Command, RejectsPictureSizesAndTimesBeforeOpeningTheInput) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string size = "画像の大きさが正しくありません.\n";
    const std::string times = " 開始位置または長さが正しくありません.\n";
    const Case cases[] = {
        {{"missing.wav", "0", "1", "-1", "10"}, size},
        {{"missing.wav", "0", "1", "10", "-5"}, size},
        {{"missing.wav", "0", "1", "2147483648", "0"}, size},
        {{"missing.wav", "0", "1", "99999999999999999999", "1"}, size},
        {{"missing.wav", "0", "1", "30000", "30000"}, size},  // 2.7 GB of pixels
        {{"missing.wav", "0", "1", "715827865", "1"}, size},  // 2^31 + 2 bytes in all
        {{"missing.wav", "nan", "1"}, times},
        {{"missing.wav", "0", "inf"}, times},
        {{"missing.wav", "-1e39", "1"}, times},
        {{"missing.wav", "0", "1e400"}, times},
    };
    for (const Case& k : cases) {
        const auto r = runKorvane(dir_.path(), k.args);
        EXPECT_EQ(r.status, kFailed);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, cp932(k.err)) << k.args[1] << " " << k.args[2] << " " << k.args.size();
    }
}

TEST_F(Command, AcceptsTheLargestPictureAndZeroSizes) {
    // Any height is valid without columns: the file is its 54 header bytes.
    write(testing::pcmWave(1, 8000, 8, Bytes(16, 128)));
    const auto r = runKorvane(dir_.path(), {"in.wav", "0", "0", "0", "2147483647"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(load(dir_ / "monoWave.bmp").height, 2147483647);
    EXPECT_EQ(fs::file_size(dir_ / "monoWave.bmp"), 54u);
}

TEST_F(Command, ConvertsArgumentsByTheCLibraryRules) {
    write(testing::pcmWave(1, 4, 8, Bytes{10, 20, 30, 40, 50, 60, 70, 80}));
    struct Case {
        std::vector<std::string> args;
        int width;
        int height;
        std::string clampSeconds;  // the cut length, or empty when the range fits
    };
    const Case cases[] = {
        {{"in.wav", "0", "1", "400", "100"}, 400, 100, ""},
        {{"in.wav", "0", "1", "400x", "100"}, 400, 100, ""},
        {{"in.wav", "0", "1", " +7", "abc"}, 7, 0, ""},
        {{"in.wav", "abc", "3"}, 800, 200, "2.000000"},   // starts at 0: 8 bytes left, 12 asked
        {{"in.wav", "1.5s", "2"}, 800, 200, "0.500000"},  // starts at byte 6
        {{"in.wav", " 1e0", "1"}, 800, 200, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args[1] + " " + k.args[2]);
        const auto r = runKorvane(dir_.path(), k.args);
        ASSERT_EQ(r.status, 0) << r.err;
        const Picture p = load(dir_ / "monoWave.bmp");
        EXPECT_EQ(p.width, k.width);
        EXPECT_EQ(p.height, k.height);
        const std::string cut = k.clampSeconds.empty()
                                    ? ""
                                    : " 終了位置がファイルの大きさを超えています\n 長さをファイルの最後に調整しました.\n " +
                                          k.clampSeconds + " 秒間へ調整しました.\n";
        EXPECT_EQ(r.err, cp932(" \"fmt \"の長さ: 16 [bytes]\n\n \"data\" の長さ: 8 [bytes]\n" + cut));
    }
}

TEST_F(Command, DrawsStereoLeftRedThenRightBlueAndLeavesMonoAlone) {
    // Three 8-bit frames on a 4 x 4 picture: xStep 2, yScale 4/255.
    // Left 0, 128, 64 gives vertices (0,0) (2,3) (4,2); right 191, 0, 128
    // gives (0,3) (2,0) (4,3). The vertices at x = 4 lie past the edge.
    write(testing::pcmWave(2, 1, 8, Bytes{0, 191, 128, 0, 64, 128}));
    testing::writeFile(dir_ / "monoWave.bmp", Bytes{'o', 'l', 'd'});
    const auto r = runKorvane(dir_.path(), {"in.wav", "0", "3", "4", "4"});
    ASSERT_EQ(r.status, 0) << r.err;

    const std::string name = "\nファイル名[in.wav]\n";
    EXPECT_EQ(r.out, cp932(name + formatLines(1, 2, 1, 2, 2, 8) + "\n 時間=3.000\n\n[in.wav] を変換しました.\n"));
    EXPECT_EQ(r.err, cp932(" \"fmt \"の長さ: 16 [bytes]\n\n \"data\" の長さ: 6 [bytes]\n"));

    const Picture left = load(dir_ / "leftWave.bmp");
    EXPECT_EQ(left.pixels, expectedPixels(4, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {3, 2}}, 0xFF0000));
    const Picture right = load(dir_ / "rightWave.bmp");
    EXPECT_EQ(right.pixels, expectedPixels(4, 4, {{0, 3}, {1, 2}, {1, 1}, {2, 0}, {3, 1}, {3, 2}}, 0x0000FF));
    EXPECT_EQ(testing::readFile(dir_ / "monoWave.bmp"), (Bytes{'o', 'l', 'd'}));
}

TEST_F(Command, MonoAndManyChannelFilesGiveOneBlackPicture) {
    // Mono 16-bit: one frame at the bottom row, -32768.
    write(testing::pcmWave(1, 2, 16, testing::samples16({-32768})), "mono.wav");
    auto r = runKorvane(dir_.path(), {"mono.wav", "0", "1", "2", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(filesIn(dir_.path()), (std::vector<std::string>{"mono.wav", "monoWave.bmp"}));
    EXPECT_EQ(load(dir_ / "monoWave.bmp").pixels, expectedPixels(2, 2, {{0, 0}}, 0x000000));

    // Four 8-bit channels: only channel 0 is drawn, a line from (0,0) to
    // (1,255) of which rows 0 to 127 fall in the one column; channel 1
    // would have drawn row 200.
    write(testing::pcmWave(4, 1, 8, Bytes{0, 200, 200, 200, 255, 200, 200, 200}), "four.wav");
    r = runKorvane(dir_.path(), {"four.wav", "0", "2", "1", "255"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::pair<int, int>> column;
    for (int y = 0; y <= 127; ++y) column.push_back({0, y});
    EXPECT_EQ(load(dir_ / "monoWave.bmp").pixels, expectedPixels(1, 255, column, 0x000000));
}

TEST_F(Command, StartBeyondTheDataFailsOnceWithoutPictures) {
    write(testing::pcmWave(2, 100, 16, Bytes(400, 0)));
    const auto r = runKorvane(dir_.path(), {"in.wav", "1.5", "1"});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.err, cp932(" \"fmt \"の長さ: 16 [bytes]\n\n \"data\" の長さ: 400 [bytes]\n"
                           " 開始位置がファイルの大きさを超えています.\n"));
    EXPECT_EQ(r.out.find(cp932("を変換しました")), std::string::npos);
    EXPECT_EQ(filesIn(dir_.path()), (std::vector<std::string>{"in.wav"}));
}

TEST_F(Command, RangePastTheEndIsCutBeforeEachPictureInOrder) {
    write(testing::pcmWave(2, 100, 16, Bytes(400, 0)));
    const std::string cut =
        " 終了位置がファイルの大きさを超えています\n 長さをファイルの最後に調整しました.\n 0.500000 秒間へ調整しました.\n";
    const auto r = runKorvane(dir_.path(), {"in.wav", "0.5", "2"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, cp932(" \"fmt \"の長さ: 16 [bytes]\n\n \"data\" の長さ: 400 [bytes]\n" + cut + cut));
    // Through one pipe the texts keep the order in which they were made.
    const std::string joined = testing::runKorvaneJoined(dir_.path(), {"in.wav", "0.5", "2"});
    EXPECT_EQ(joined, cp932("\nファイル名[in.wav]\n \"fmt \"の長さ: 16 [bytes]\n" + formatLines(1, 2, 100, 400, 4, 16) +
                            "\n \"data\" の長さ: 400 [bytes]\n\n 時間=1.000\n" + cut + cut +
                            "\n[in.wav] を変換しました.\n"));
}

TEST_F(Command, StopsAtAPictureThatCannotBeCreated) {
    write(testing::pcmWave(2, 100, 16, Bytes(400, 0)));
    fs::create_directory(dir_ / "leftWave.bmp");  // not creatable as a file, even by root
    const auto r = runKorvane(dir_.path(), {"in.wav", "0", "1"});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.err, cp932(" \"fmt \"の長さ: 16 [bytes]\n\n \"data\" の長さ: 400 [bytes]\n"
                           "leftWave.bmp をオープンできません.\n"));
    EXPECT_FALSE(fs::exists(dir_ / "rightWave.bmp"));
}

TEST_F(Command, AFolderIsAnInputThatCannotBeOpened) {
    fs::create_directory(dir_ / "sub.wav");
    const auto r = runKorvane(dir_.path(), {"sub.wav", "0", "1"});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, cp932(" sub.wavをオープンできません.\n"));
    EXPECT_EQ(filesIn(dir_.path()), (std::vector<std::string>{"sub.wav"}));
}

TEST_F(Command, OddChunksWithTheirPadBytesAreDrawnAsThePlainFile) {
    // RIFF follows a body of odd size with a zero pad byte.
    Bytes body;
    for (int i = 0; i < 301; ++i) body.push_back(static_cast<std::uint8_t>(i * 7 % 256));
    const Bytes fmt = testing::pcmFormat(1, 100, 8);
    Bytes fmt17 = fmt;
    fmt17.push_back(0xEE);
    const Bytes padded[] = {
        testing::WaveBuilder().chunk("junk", Bytes(3, 'j')).raw({0}).chunk("fmt ", fmt).chunk("data", body).bytes(),
        testing::WaveBuilder().chunk("fmt ", fmt17).raw({0}).chunk("data", body).raw({0}).chunk("LIST", {1}).bytes(),
    };
    ScratchDir plainDir;
    testing::writeFile(plainDir / "in.wav", testing::pcmWave(1, 100, 8, body));
    ASSERT_EQ(runKorvane(plainDir.path(), {"in.wav", "0.5", "2", "90", "40"}).status, 0);
    for (std::size_t i = 0; i < std::size(padded); ++i) {
        SCOPED_TRACE("file " + std::to_string(i));
        write(padded[i]);
        const auto r = runKorvane(dir_.path(), {"in.wav", "0.5", "2", "90", "40"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(testing::readFile(dir_ / "monoWave.bmp") == testing::readFile(plainDir / "monoWave.bmp"));
        fs::remove(dir_ / "monoWave.bmp");
    }
}

TEST_F(Command, ReadFailureMakesNoPictureAndNoCompletionLine) {
    write(testing::WaveBuilder().chunk("fmt ", testing::pcmFormat(1, 8000, 8)).chunk("data", 50, Bytes(10, 1)).bytes());
    const auto r = runKorvane(dir_.path(), {"in.wav", "0", "1"});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.out, cp932("\nファイル名[in.wav]\n" + formatLines(1, 1, 8000, 8000, 1, 8)));
    EXPECT_EQ(filesIn(dir_.path()), (std::vector<std::string>{"in.wav"}));
}

TEST_F(Command, ShowsNonAsciiInputNamesInCp932) {
    if (!testing::systemConvertsToCp932()) GTEST_SKIP() << "this C library has no CP932 converter";
    // Each name as UTF-8 and as the texts show it, before encoding: é has
    // no CP932 form and becomes '?'.
    struct Case {
        std::string name;
        std::string shown;
        bool exists;
    };
    std::vector<Case> cases = {
        {"録音テスト.wav", "録音テスト.wav", true},
        {"café.wav", "caf?.wav", true},
        {"無い録音.wav", "無い録音.wav", false},
    };
    const Bytes wave = testing::pcmWave(1, 8000, 8, Bytes(80, 0x80));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.shown);
        const fs::path path = dir_.path() / std::u8string(k.name.begin(), k.name.end());
        if (k.exists) testing::writeFile(path, wave);
        const auto r = runKorvane(dir_.path(), {k.name, "0", "0.001"});
        if (!k.exists) {
            EXPECT_EQ(r.status, kFailed);
            EXPECT_EQ(r.err, cp932(" " + k.shown + "をオープンできません.\n"));
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string nameLine = cp932("\nファイル名[" + k.shown + "]\n");
        const std::string completion = cp932("\n[" + k.shown + "] を変換しました.\n");
        EXPECT_EQ(r.out.substr(0, nameLine.size()), nameLine);
        EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), completion.size())), completion);
        fs::remove(path);
    }
}

#ifndef _WIN32
TEST_F(Command, ShowsANameThatIsNotUtf8AsItsBytes) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "Node hands a program its arguments as Unicode text, as Windows does: a name that is not "
                    "UTF-8 cannot reach korvane.js";
#endif
    const std::string name = "\x82\xA0\xFF.wav";  // CP932 bytes, then a byte no UTF-8 text holds
    write(testing::pcmWave(1, 8000, 8, Bytes(80, 0x80)), name);
    const auto r = runKorvane(dir_.path(), {name, "0", "0.001"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string nameLine = cp932("\nファイル名[");  // built by appending: GCC 12 warns falsely on "literal" + string
    nameLine += name;
    nameLine += "]\n";
    EXPECT_EQ(r.out.substr(0, nameLine.size()), nameLine);
}
#endif

// Random-looking sound with a slow tone, as interleaved little-endian bytes.
Bytes noisyTone(int channels, int bits, int frames, unsigned seed) {
    std::mt19937 random(seed);
    Bytes b;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const double tone = std::sin(i * 0.0007 * (c + 1));
            const int noise = static_cast<int>(random() % 2001) - 1000;
            if (bits == 8) {
                b.push_back(static_cast<std::uint8_t>(std::clamp(128 + static_cast<int>(100 * tone) + noise / 40, 0, 255)));
            } else {
                testing::appendLe16(&b, static_cast<std::uint16_t>(std::clamp(static_cast<int>(28000 * tone) + noise * 4,
                                                                               -32768, 32767)));
            }
        }
    }
    return b;
}

TEST_F(Command, PicturesMatchTheReferenceRendererAcrossReadBuffers) {
    // Over a megabyte of data, so that frames cross the read buffer.
    write(testing::pcmWave(2, 44100, 16, noisyTone(2, 16, 300000, 7)), "s16.wav");
    write(testing::pcmWave(1, 44100, 8, noisyTone(1, 8, 600000, 8)), "m8.wav");
    write(testing::pcmWave(3, 8000, 16, noisyTone(3, 16, 100000, 9)), "t16.wav");
    // Stereo 16-bit with half a frame at the end of its 402 bytes: a range
    // cut there holds the 100 whole frames only.
    Bytes half = noisyTone(2, 16, 101, 10);
    half.resize(402);
    write(testing::pcmWave(2, 40, 16, half), "half.wav");
    ScratchDir refDir;
    for (const char* name : {"s16.wav", "m8.wav", "t16.wav", "half.wav"}) fs::copy_file(dir_ / name, refDir / name);
    // Pictures narrow and wide: a wide one holds few frames per column, and
    // is drawn from the frames rather than from column summaries.
    const std::vector<std::vector<std::string>> runs = {
        {"s16.wav", "0", "100"},        {"s16.wav", "2.5", "0.01", "333", "77"}, {"s16.wav", "0.1", "3", "1", "1"},
        {"s16.wav", "0", "100", "400000", "3"},  {"m8.wav", "1", "12", "1000", "600"},
        {"m8.wav", "13.6", "0.00005", "5", "300"}, {"t16.wav", "0", "20", "700", "2"},
        {"t16.wav", "3", "0.0004", "640", "480"}, {"half.wav", "0", "10"}, {"half.wav", "0", "10", "20", "50"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0] + " " + args[1] + " " + args[2]);
        const auto fast = runKorvane(dir_.path(), args);
        const auto reference = testing::runBuilt(refDir.path(), KORVANE_REFERENCE_BINARY, args);
        ASSERT_EQ(fast.status, 0) << fast.err;
        EXPECT_EQ(fast.status, reference.status);
        EXPECT_EQ(fast.out, reference.out);
        EXPECT_EQ(fast.err, reference.err);
        for (const char* picture : {"monoWave.bmp", "leftWave.bmp", "rightWave.bmp"}) {
            ASSERT_EQ(fs::exists(dir_ / picture), fs::exists(refDir / picture)) << picture;
            if (fs::exists(dir_ / picture)) {
                EXPECT_TRUE(testing::readFile(dir_ / picture) == testing::readFile(refDir / picture)) << picture;
                fs::remove(dir_ / picture);
                fs::remove(refDir / picture);
            }
        }
    }
}

#ifndef _WIN32
// Runs korvane with `args` under a limit of `blocks` on the size of the files
// it may write, its signal ignored, so that a write past the limit fails.
// Its streams go through pipes to writers outside the limit, so that they
// are captured whole even under a limit of 0.
// `command` is the line that runs korvane (the built program by default).
testing::RunResult runLimited(const fs::path& dir, const std::string& blocks, const std::vector<std::string>& args,
                              const std::string& command = "") {
    const ScratchDir pipes;
    const std::string out = (pipes / "out").string();
    const std::string err = (pipes / "err").string();
    return testing::runLine(dir, "(mkfifo '" + out + "' '" + err + "' && { cat '" + out + "' & cat '" + err +
                                     "' >&2 & } && (ulimit -f " + blocks + " && trap '' XFSZ && exec " +
                                     (command.empty() ? testing::builtCommandLine(KORVANE_BINARY, args) : command) +
                                     ") >'" + out + "' 2>'" + err + "'; status=$?; wait; exit $status)");
}
#endif

TEST_F(Command, AFailedPictureWriteLeavesTheEarlierPictures) {
#ifdef _WIN32
    GTEST_SKIP() << "no file-size limit to set for a child on Windows: the unit tests of the replacement cover it";
#else
    // A disk that fills while a picture is written, made by a limit on the
    // size of the files korvane may write (its signal ignored, so that the
    // write fails instead): the earlier pictures stay as they were, no half
    // picture and no new file is left, and the run fails without a text of
    // its own. New pictures of 60 054 bytes outgrow a limit of 40 blocks
    // while they are written; pictures of 374 bytes, smaller than the
    // stream's buffer, fail only when they are closed.
    write(testing::pcmWave(2, 100, 16, noisyTone(2, 16, 400, 4)));
    const struct {
        std::vector<std::string> before;
        const char* limit;
        std::vector<std::string> after;
    } cases[] = {
        {{"in.wav", "0", "4", "20", "10"}, "40", {"in.wav", "0", "4", "200", "100"}},
        {{"in.wav", "0", "4", "10", "10"}, "0", {"in.wav", "0.5", "1", "10", "10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("ulimit -f ") + c.limit);
        ASSERT_EQ(runKorvane(dir_.path(), c.before).status, 0);
        const Bytes left = testing::readFile(dir_ / "leftWave.bmp");
        const Bytes right = testing::readFile(dir_ / "rightWave.bmp");
        const auto r = runLimited(dir_.path(), c.limit, c.after);
        EXPECT_EQ(r.status, kFailed);
        EXPECT_EQ(r.err, cp932(" \"fmt \"の長さ: 16 [bytes]\n\n \"data\" の長さ: 1600 [bytes]\n"));
        EXPECT_TRUE(testing::readFile(dir_ / "leftWave.bmp") == left);
        EXPECT_TRUE(testing::readFile(dir_ / "rightWave.bmp") == right);
        EXPECT_EQ(filesIn(dir_.path()), (std::vector<std::string>{"in.wav", "leftWave.bmp", "rightWave.bmp"}));
    }
#endif
}

TEST_F(Command, InputNamedLikeAPictureIsReadBeforeItIsReplaced) {
    const Bytes wave = testing::pcmWave(2, 8000, 16, noisyTone(2, 16, 8000, 3));
    write(wave, "leftWave.bmp");
    ScratchDir refDir;
    testing::writeFile(refDir / "in.wav", wave);
    ASSERT_EQ(runKorvane(dir_.path(), {"leftWave.bmp", "0", "1"}).status, 0);
    ASSERT_EQ(testing::runBuilt(refDir.path(), KORVANE_REFERENCE_BINARY, {"in.wav", "0", "1"}).status, 0);
    EXPECT_TRUE(testing::readFile(dir_ / "leftWave.bmp") == testing::readFile(refDir / "leftWave.bmp"));
    EXPECT_TRUE(testing::readFile(dir_ / "rightWave.bmp") == testing::readFile(refDir / "rightWave.bmp"));
}

#ifndef _WIN32
TEST_F(Command, ReadsAnInputThatCannotSeek) {
    // A pipe's body is held in memory in blocks of a mebibyte: the long one
    // spans two, and its ranges start off a block's start, so that the
    // pieces read for the pictures cross from one block into the next (at
    // 1 048 576 bytes, 11.9 s into the long sound). The run 800 pixels wide
    // is drawn from column summaries, the others from the range's frames.
    const Bytes shortWave = testing::WaveBuilder()
                                .chunk("LIST", Bytes(5, 'x'))
                                .chunk("fmt ", testing::pcmFormat(2, 8000, 16))
                                .chunk("data", noisyTone(2, 16, 4000, 5))
                                .bytes();
    const Bytes longWave = testing::pcmWave(2, 22050, 16, noisyTone(2, 16, 22050 * 20, 6));
    ASSERT_GT(longWave.size(), 1u << 20);
    const struct {
        const Bytes* wave;
        std::vector<std::string> args;
    } runs[] = {
        {&shortWave, {"0.1", "0.3", "300", "100"}},
        {&longWave, {"0.1", "19"}},
        {&longWave, {"11.5", "1", "2000", "50"}},
        {&longWave, {"11.8", "0.2", "30000", "3"}},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.args[0] + " " + run.args[1]);
        ScratchDir pipeDir;
        ScratchDir fileDir;
        testing::writeFile(pipeDir / "in.wav", *run.wave);
        testing::writeFile(fileDir / "in.wav", *run.wave);
        std::vector<std::string> pipeArgs{"/dev/stdin"};
        std::vector<std::string> fileArgs{"in.wav"};
        pipeArgs.insert(pipeArgs.end(), run.args.begin(), run.args.end());
        fileArgs.insert(fileArgs.end(), run.args.begin(), run.args.end());
        const auto piped =
            testing::runLine(pipeDir.path(), "cat in.wav | " + testing::builtCommandLine(KORVANE_BINARY, pipeArgs));
        const auto direct = runKorvane(fileDir.path(), fileArgs);
        ASSERT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(direct.status, 0);
        EXPECT_EQ(piped.err, direct.err);
        for (const char* picture : {"leftWave.bmp", "rightWave.bmp"}) {
            EXPECT_TRUE(testing::readFile(pipeDir / picture) == testing::readFile(fileDir / picture)) << picture;
        }
    }
}

TEST_F(Command, ReadsFilesWrittenByOtherTools) {
    struct Maker {
        std::string probe;
        std::string command;
        std::string listLine;  // a chunk line the tool's file is known to carry, or empty
    };
    const Maker makers[] = {
        {"sox --version", "sox -n -r 22050 -c 2 -b 16 out.wav synth 1.5 sine 440 sine 660", ""},
        {"ffmpeg -version",
         "ffmpeg -loglevel error -f lavfi -i sine=frequency=300:duration=1.5 -ac 1 -ar 11025 -c:a pcm_u8 out.wav",
         " \"LIST\"の長さ:"},
        {"python3 --version",
         "python3 -c \"import wave,math; w=wave.open('out.wav','wb'); w.setnchannels(1); w.setsampwidth(2); "
         "w.setframerate(16000); w.writeframes(b''.join(int(9000*math.sin(i/9)).to_bytes(2,'little',signed=True) "
         "for i in range(24000))); w.close()\"",
         ""},
    };
    int tried = 0;
    for (const Maker& m : makers) {
        SCOPED_TRACE(m.probe);
        if (!haveTool(m.probe)) continue;
        ++tried;
        ScratchDir d;
        ScratchDir refDir;
        ASSERT_EQ(std::system(("cd " + d.path().string() + " && " + m.command).c_str()), 0);
        fs::copy_file(d / "out.wav", refDir / "out.wav");
        const auto r = runKorvane(d.path(), {"out.wav", "0.2", "1.1"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(cp932("\n 時間=1.500\n")), std::string::npos);
        if (!m.listLine.empty()) {
            EXPECT_NE(r.out.find(cp932(m.listLine)), std::string::npos);
        }
        const auto reference = testing::runBuilt(refDir.path(), KORVANE_REFERENCE_BINARY, {"out.wav", "0.2", "1.1"});
        ASSERT_EQ(reference.status, 0) << reference.err;
        EXPECT_EQ(r.out, reference.out);
        for (const char* picture : {"monoWave.bmp", "leftWave.bmp", "rightWave.bmp"}) {
            ASSERT_EQ(fs::exists(d / picture), fs::exists(refDir / picture)) << picture;
            if (fs::exists(refDir / picture)) {
                EXPECT_TRUE(testing::readFile(d / picture) == testing::readFile(refDir / picture)) << picture;
            }
        }
    }
    if (tried == 0) GTEST_SKIP() << "none of sox, ffmpeg and python3 is installed: no file of theirs was read";
}

TEST_F(Command, PicturesOpenInAnIndependentReader) {
    if (!haveTool("/usr/bin/python3 -c 'import PIL'")) {
        GTEST_SKIP() << "python3-pil is not installed";
    }
    write(testing::pcmWave(2, 1, 8, Bytes{0, 191, 128, 0, 64, 128}));
    ASSERT_EQ(runKorvane(dir_.path(), {"in.wav", "0", "3", "5", "4"}).status, 0);
    const auto r = testing::runIn(
        dir_.path(), "/usr/bin/python3",
        {"-c", "from PIL import Image\n"
               "for n in ('leftWave.bmp', 'rightWave.bmp'):\n"
               "    im = Image.open(n)\n"
               "    print(n, im.format, im.mode, im.size, sorted(set(im.getdata())))\n"});
    EXPECT_EQ(r.out,
              "leftWave.bmp BMP RGB (5, 4) [(255, 0, 0), (255, 255, 255)]\n"
              "rightWave.bmp BMP RGB (5, 4) [(0, 0, 255), (255, 255, 255)]\n");
}
#endif

#ifndef _WIN32
// korvane run by users who are refused what the system refuses users: root
// may write any file and replace any other user's. When the suite runs as
// root, korvane runs as other users (nobody, then daemon) through setpriv,
// from a copy of the program in a folder of /tmp that every user may enter
// (the build may lie in root's home, which others cannot); otherwise it
// runs as the suite's own user, who is then the only one there is.
class Users {
public:
    static constexpr int kUids[] = {65534, 1};

    // `scratch`: a folder of the suite's own where the tools it asks may run.
    explicit Users(const fs::path& scratch) {
        const auto who = testing::runIn(scratch, "id", {"-u"});
        root_ = who.status == 0 && who.out == "0\n";
        if (!root_) return;
        if (!haveTool("setpriv --version")) {
            unavailable_ = "setpriv (util-linux) is not installed: root cannot run korvane as another user";
            return;
        }
        for (int uid : kUids) {
            if (testing::runIn(scratch, "getent", {"passwd", std::to_string(uid)}).status != 0) {
                unavailable_ = "no user " + std::to_string(uid) + " on this system to run korvane as";
                return;
            }
        }
        std::string base = "/tmp/korvane-users-XXXXXX";
        if (mkdtemp(base.data()) == nullptr) {
            unavailable_ = "no folder could be made in /tmp";
            return;
        }
        base_ = base;
        fs::permissions(base_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
        // The program, and in WebAssembly its module beside it.
        fs::path built = KORVANE_BINARY;
        program_ = base_ / built.filename();
        fs::copy_file(built, program_);
        if (fs::exists(fs::path(built).replace_extension(".wasm"))) {
            fs::copy_file(fs::path(built).replace_extension(".wasm"), fs::path(program_).replace_extension(".wasm"));
        }
        // The program must start as the other users: under an emulator its
        // C library may lie where they cannot reach (in root's home folder).
        const auto usage = run(0, base_, {});
        if (usage.status != kFailed || usage.err != cp932(kUsage)) {
            unavailable_ = "korvane does not start as user " + std::to_string(kUids[0]) +
                           " here (under an emulator, its C library may lie where that user cannot reach): " +
                           usage.err.substr(0, usage.err.find('\n'));
        }
    }
    ~Users() {
        std::error_code ignored;
        if (!base_.empty()) fs::remove_all(base_, ignored);
    }
    Users(const Users&) = delete;
    Users& operator=(const Users&) = delete;

    // Why korvane cannot be run as `count` users other than root here, or
    // empty.
    std::string unavailable(int count) const {
        if (!unavailable_.empty()) return unavailable_;
        if (!root_ && count > 1) return "only root can run korvane as two users, and this suite runs as another";
        return "";
    }

    // A new folder (of `mode`, such as 0755) for the runs' files that every
    // user may enter, owned by the first user (or by root, when
    // `rootOwns`). Outside root's home when run as root.
    fs::path folder(const fs::path& scratch, const std::string& name, fs::perms mode, bool rootOwns = false) const {
        const fs::path made = (root_ ? base_ : scratch) / name;
        fs::create_directory(made);
        if (root_ && !rootOwns) {
            EXPECT_EQ(chown(made.c_str(), kUids[0], kUids[0]), 0);
        }
        fs::permissions(made, mode);
        return made;
    }

    // Runs korvane with `args` in `dir` as user `user` (0 or 1), after
    // `before` (such as "umask 0 && ").
    testing::RunResult run(int user, const fs::path& dir, const std::vector<std::string>& args,
                           const std::string& before = "") const {
        return testing::runLine(dir, before + line(user, args));
    }

    // The same, where a file may grow to `blocks` at the most (runLimited).
    testing::RunResult runLimited(int user, const fs::path& dir, const std::string& blocks,
                                  const std::vector<std::string>& args) const {
        return ::korvane::runLimited(dir, blocks, args, line(user, args));
    }

    // The line that runs korvane as user `user` (0 or 1), or as the suite's
    // own user (-1).
    std::string line(int user, const std::vector<std::string>& args) const {
        if (!root_) return testing::builtCommandLine(KORVANE_BINARY, args);
        if (user < 0) return testing::builtCommandLine(program_.string(), args);
        const std::string id = std::to_string(kUids[user]);
        return "setpriv --reuid=" + id + " --regid=" + id + " --clear-groups " +
               testing::builtCommandLine(program_.string(), args);
    }

private:
    bool root_ = false;
    std::string unavailable_;
    fs::path base_;
    fs::path program_;
};

// The pictures of a run as root in a folder of its own: what the runs as
// other users must leave.
std::map<std::string, Bytes> plainRun(const Bytes& wave, const std::vector<std::string>& args) {
    ScratchDir plain;
    testing::writeFile(plain / "in.wav", wave);
    EXPECT_EQ(runKorvane(plain.path(), args).status, 0);
    return {{"leftWave.bmp", testing::readFile(plain / "leftWave.bmp")},
            {"rightWave.bmp", testing::readFile(plain / "rightWave.bmp")}};
}

const fs::perms kOpenFolder = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;
#endif

TEST_F(Command, RefusesAPictureThatCannotBeWrittenAndWritesInPlaceWhereTheFolderTakesNoNewFile) {
#ifdef _WIN32
    GTEST_SKIP() << "Wine run by root lets korvane write a read-only file, and makes no other user to run it as";
#else
    const Users users(dir_.path());
    if (const std::string why = users.unavailable(1); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const Bytes wave = testing::pcmWave(2, 100, 16, noisyTone(2, 16, 400, 11));
    const std::vector<std::string> again{"in.wav", "0.5", "1", "20", "10"};
    const std::string lengths = " \"fmt \"の長さ: 16 [bytes]\n\n \"data\" の長さ: 1600 [bytes]\n";

    // A read-only picture is refused before anything is written, and kept.
    const fs::path work = users.folder(dir_.path(), "readonly", kOpenFolder);
    testing::writeFile(work / "in.wav", wave);
    ASSERT_EQ(users.run(0, work, {"in.wav", "0", "1", "10", "10"}).status, 0);
    fs::permissions(work / "leftWave.bmp", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const Bytes left = testing::readFile(work / "leftWave.bmp");
    const Bytes right = testing::readFile(work / "rightWave.bmp");
    const auto refused = users.run(0, work, again);
    EXPECT_EQ(refused.status, kFailed);
    EXPECT_EQ(refused.err, cp932(lengths + "leftWave.bmp をオープンできません.\n"));
    EXPECT_TRUE(testing::readFile(work / "leftWave.bmp") == left);
    EXPECT_TRUE(testing::readFile(work / "rightWave.bmp") == right);
    EXPECT_EQ(filesIn(work), (std::vector<std::string>{"in.wav", "leftWave.bmp", "rightWave.bmp"}));

    // In a folder that takes no new file, the pictures are written in place.
    const fs::path locked = users.folder(dir_.path(), "locked", kOpenFolder);
    testing::writeFile(locked / "in.wav", wave);
    ASSERT_EQ(users.run(0, locked, {"in.wav", "0", "1", "10", "10"}).status, 0);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const auto inPlace = users.run(0, locked, again);
    fs::permissions(locked, kOpenFolder);
    EXPECT_EQ(inPlace.status, 0) << inPlace.err;
    EXPECT_EQ(inPlace.err, cp932(lengths));
    for (const auto& [name, bytes] : plainRun(wave, again)) {
        EXPECT_TRUE(testing::readFile(locked / name) == bytes) << name;
    }
    EXPECT_EQ(filesIn(locked), (std::vector<std::string>{"in.wav", "leftWave.bmp", "rightWave.bmp"}));
#endif
}

TEST_F(Command, WritesInPlaceTheKeptPicturesOfAnotherUserInAStickyFolder) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no sticky folders, and Wine makes no other user to run korvane as";
#elif defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "the WebAssembly build takes every process for root (geteuid gives 0), which may replace "
                    "any file: it cannot tell that another user's picture cannot be replaced";
#else
    // One user leaves pictures everyone may write in a sticky folder, as in
    // /tmp; another's run may write them but not move a new file over them,
    // and the system may refuse to open them with O_CREAT
    // (fs.protected_regular, 2 on Debian 12).
    const Users users(dir_.path());
    if (const std::string why = users.unavailable(2); !why.empty()) {
        GTEST_SKIP() << why;
    }
    int protectedRegular = -1;
    std::ifstream("/proc/sys/fs/protected_regular") >> protectedRegular;
    std::printf("fs.protected_regular is %d: %s\n", protectedRegular,
                protectedRegular > 0 ? "both the refused rename and the refused creating open are covered"
                                     : "the refused rename is covered, the refused creating open is not");
    const Bytes wave = testing::pcmWave(2, 100, 16, noisyTone(2, 16, 400, 12));
    const fs::path sticky = users.folder(dir_.path(), "sticky", fs::perms::all | fs::perms::sticky_bit, true);
    testing::writeFile(sticky / "in.wav", wave);
    fs::permissions(sticky / "in.wav", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                           fs::perms::others_read);
    ASSERT_EQ(users.run(0, sticky, {"in.wav", "0", "1", "10", "10"}, "umask 0 && ").status, 0);
    const std::vector<std::string> again{"in.wav", "0.5", "1", "20", "10"};
    const auto r = users.run(1, sticky, again);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, cp932(" \"fmt \"の長さ: 16 [bytes]\n\n \"data\" の長さ: 1600 [bytes]\n"));
    for (const auto& [name, bytes] : plainRun(wave, again)) {
        EXPECT_TRUE(testing::readFile(sticky / name) == bytes) << name;
    }
    EXPECT_EQ(filesIn(sticky), (std::vector<std::string>{"in.wav", "leftWave.bmp", "rightWave.bmp"}));
#endif
}

TEST_F(Command, ReplacesThePicturesItMayMoveANewFileOver) {
#if defined(_WIN32) || defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "no other user to run korvane as, nor a file-size limit for a child, in this build";
#else
    // Where the folder lets the run move a new file over a picture, the
    // picture is replaced, never written in place, also in a sticky folder:
    // root's run, a run over the user's own pictures, a folder that is not
    // sticky. A write that then fails (a limit of 40 blocks, pictures of
    // 60 054 bytes) leaves the earlier pictures whole.
    const Users users(dir_.path());
    if (const std::string why = users.unavailable(2); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const Bytes wave = testing::pcmWave(2, 100, 16, noisyTone(2, 16, 400, 12));
    const fs::perms sticky = fs::perms::all | fs::perms::sticky_bit;
    const struct {
        const char* what;
        fs::perms mode;
        bool rootOwns;
        int second;  // the user of the second run; -1: the suite's own
    } cases[] = {
        {"the suite's own user after another's, in that user's sticky folder", sticky, false, -1},
        {"a user over the pictures of its own, in a sticky folder", sticky, true, 0},
        {"another user, in a folder that is not sticky", fs::perms::all, true, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = users.folder(dir_.path(), "replaced" + std::to_string(n++), c.mode, c.rootOwns);
        testing::writeFile(folder / "in.wav", wave);
        fs::permissions(folder / "in.wav", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                               fs::perms::others_read);
        ASSERT_EQ(users.run(0, folder, {"in.wav", "0", "1", "10", "10"}, "umask 0 && ").status, 0);
        const Bytes left = testing::readFile(folder / "leftWave.bmp");
        const Bytes right = testing::readFile(folder / "rightWave.bmp");
        const auto r = users.runLimited(c.second, folder, "40", {"in.wav", "0", "1", "200", "100"});
        EXPECT_EQ(r.status, kFailed);
        EXPECT_EQ(r.err, cp932(" \"fmt \"の長さ: 16 [bytes]\n\n \"data\" の長さ: 1600 [bytes]\n"));
        EXPECT_TRUE(testing::readFile(folder / "leftWave.bmp") == left);
        EXPECT_TRUE(testing::readFile(folder / "rightWave.bmp") == right);
        EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"in.wav", "leftWave.bmp", "rightWave.bmp"}));
    }
#endif
}

}  // namespace
}  // namespace korvane
