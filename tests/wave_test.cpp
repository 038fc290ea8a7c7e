// The WAVE reader: what it prints for each chunk, what it accepts, and each
// way a file is turned down.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "conv_record/conv_record.h"
#include "file_io/sample_source.h"
#include "support/capture.h"
#include "support/cp932_expect.h"
#include "support/run_command.h"
#include "support/wave_builder.h"
#include "wave/wave.h"

namespace korvane {
namespace {

using testing::Bytes;
using testing::cp932;
using testing::formatBlock;
using testing::formatLines;
using testing::pcmFormat;
using testing::ScratchDir;
using testing::WaveBuilder;

// One run of readWave: its return value, the raw bytes it printed on each stream, and the record
// it filled. The texts are in code page 932, so tests pass their UTF-8 expectations through cp932
// before comparing.
struct ReadOutcome {
    int status;
    std::string out;
    std::string err;
    ConvRecord record;
};

// Runs readWave with both output streams captured. The lambda writes straight into o.record while
// the capture is active, so the outcome must exist before the call. Value-initialising it gives
// the status and the record a defined state even when the reader returns early.
ReadOutcome readCaptured(const std::string& path) {
    ReadOutcome o{};
    testing::Captured read = testing::captureStreams([&] { return readWave(path.c_str(), &o.record); });
    o.status = read.status;
    o.out = std::move(read.out);
    o.err = std::move(read.err);
    return o;
}

// The line that opens standard output once the input has been opened. It is UTF-8 here, and
// callers convert it together with whatever text follows.
std::string nameLine(const std::string& path) { return "\nファイル名[" + path + "]\n"; }

// googletest builds a new fixture object for each test, so each test gets its own ScratchDir,
// while repeated calls to write within one test use the same directory.
class WaveReader : public ::testing::Test {
protected:
    // With the default name, a second call in the same test targets the same path, so a test that
    // loops over cases must be done with one file before it writes the next.
    std::string write(const Bytes& bytes, const std::string& name = "in.wav") {
        const auto path = (dir_ / name).string();
        testing::writeFile(path, bytes);
        return path;
    }
    ScratchDir dir_;
};

// A read of the same bytes from a file and, where there are pipes, through
// a pipe, which cannot seek: each must print the same, but for its name.
struct NamedOutcome {
    std::string name;
    ReadOutcome outcome;
};

// Reads the file by path first, then feeds the same bytes through a pipe. Each outcome carries the
// name that was given to the reader, because that name appears in the printed name line. On
// Windows the list holds just the file run.
std::vector<NamedOutcome> readBothWays(const std::string& path) {
    std::vector<NamedOutcome> outcomes;
    outcomes.push_back({path, readCaptured(path)});
#ifndef _WIN32
    const Bytes bytes = testing::readFile(path);
    // Keeps test files small enough for the whole content to fit in a pipe. A new table row with a
    // large body would fail here. The check does not stop the function, so the piped run is still
    // attempted afterwards.
    EXPECT_LT(bytes.size(), 60000u) << "more than a pipe's buffer holds";
    const testing::PipedInput piped(bytes);
    outcomes.push_back({piped.name(), readCaptured(piped.name())});
#endif
    return outcomes;
}

// The numbers follow from the format: 22050 frames a second times 2 channels times 2 bytes is
// 88200 bytes a second, and 17640 / 88200 gives the 0.200 seconds printed. The body starts at 44,
// after the 12-byte RIFF header, the 8 + 16 bytes of the format chunk and the 8-byte data header.
// Format values and duration go to standard output, the two length lines to standard error.
TEST_F(WaveReader, ReportsCanonicalFileAndKeepsItsFormat) {
    const Bytes data(17640, 0x80);
    const std::string path = write(testing::pcmWave(2, 22050, 16, data));
    ReadOutcome o = readCaptured(path);
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(o.out, cp932(nameLine(path) + formatLines(1, 2, 22050, 88200, 4, 16) + "\n 時間=0.200\n"));
    EXPECT_EQ(o.err, cp932(" \"fmt \"の長さ: 16 [bytes]\n\n \"data\" の長さ: 17640 [bytes]\n"));
    EXPECT_EQ(o.record.channels, 2);
    EXPECT_EQ(o.record.bitsPerSample, 16);
    EXPECT_EQ(o.record.bytesPerSec, 88200u);
    EXPECT_EQ(o.record.dataSize, 17640);
    EXPECT_EQ(o.record.source.offset, 44);
    EXPECT_EQ(o.record.source.size, 17640);
}

// The frames of the body, read back from the source the reader hands over;
// a read beyond the body fails with the reading-failed text.
void expectBodyReadable(SampleSource* source, const Bytes& body) {
    Bytes got(body.size());
    EXPECT_EQ(readSamples(source, 0, got.data(), got.size()), 0);
    EXPECT_EQ(got, body);
    Bytes tail(2);
    EXPECT_EQ(readSamples(source, static_cast<std::int64_t>(body.size()) - 2, tail.data(), 2), 0);
    EXPECT_EQ(tail, Bytes(body.end() - 2, body.end()));
    ::testing::internal::CaptureStderr();
    // Starts at the last byte and asks for two, so one byte lies past the body: with 6 bytes,
    // offset 5 plus 2 is 7. Where another chunk follows the data, the file does have a byte there,
    // so the failure shows that the limit is the body's size and not the end of the file.
    EXPECT_EQ(readSamples(source, static_cast<std::int64_t>(body.size()) - 1, tail.data(), 2), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), cp932("読み込みに失敗しました.\n"));
}

// For a seekable file the record keeps the open file and no copy of the samples: both the held
// blocks and the sample buffer stay null. The LIST chunk behind the body makes sure that the walk
// has moved on past the data before the body is read back.
TEST_F(WaveReader, LeavesTheDataBodyInTheFileForItsFrames) {
    const Bytes body = {1, 2, 3, 4, 5, 6};
    const std::string path = write(WaveBuilder().chunk("fmt ", pcmFormat(1, 8000, 8)).chunk("data", body)
                                       .chunk("LIST", Bytes(5, 'x')).bytes());
    ReadOutcome o = readCaptured(path);
    ASSERT_EQ(o.status, 0);
    EXPECT_NE(o.record.source.file, nullptr);
    EXPECT_EQ(o.record.source.held.blocks, nullptr);
    EXPECT_EQ(o.record.samples.get(), nullptr);
    expectBodyReadable(&o.record.source, body);
}

#ifndef _WIN32
// The counterpart for a pipe: the walk cannot return to the body later, so the bytes are kept in
// blocks and no file is handed over. The callers of readSamples see no difference, which is why
// the same helper checks both.
TEST_F(WaveReader, HoldsAStreamThatCannotSeekInMemory) {
    const Bytes body = {9, 8, 7, 6, 5};
    const Bytes file = WaveBuilder().chunk("LIST", Bytes(3, 'y')).chunk("fmt ", pcmFormat(1, 8000, 8))
                           .chunk("data", body).bytes();
    const testing::PipedInput piped(file);
    ReadOutcome o = readCaptured(piped.name());
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(o.record.source.file, nullptr);
    EXPECT_NE(o.record.source.held.blocks, nullptr);
    expectBodyReadable(&o.record.source, body);
}
#endif

// Files the reader turns down, with what it prints on each stream.
struct Rejection {
    const char* what;
    Bytes file;
    std::string outAfterName;  // UTF-8, after the file-name line
    std::string err;           // UTF-8
};

// Expects n to be no larger than the block, since resize would otherwise add zero bytes instead of
// cutting.
Bytes firstBytes(Bytes b, std::size_t n) {
    b.resize(n);
    return b;
}

// Just the RIFF header with the two marks chosen by the caller, and no chunks behind it.
Bytes riffOnly(const std::string& riff, const std::string& wave) { return WaveBuilder(riff, wave).bytes(); }

// The rows also pin the order of the checks. With both marks wrong, the text is about WAVE, so
// that mark is tested before RIFF. Format values are printed before the tag, bit depth, channel
// count and byte rate are judged, so those rows expect the format lines too. With neither chunk
// present, the missing format chunk is the one reported.
std::vector<Rejection> rejections() {
    // Printed as soon as the format chunk's header is read, so it appears even when the 16-byte
    // block behind it is cut short.
    const std::string fmtLine = " \"fmt \"の長さ: 16 [bytes]\n";
    // Where chunk takes a number before the body, that number is the declared size, which may
    // differ from the bytes written. In the 14-byte row the reader still takes 16 bytes, so the
    // bit depth comes from the 'd' and 'a' of the next identifier: 0x64 and 0x61, low byte first,
    // make 0x6164, or 24932. A declared 0xFFFFFFFF prints as -1 because lengths are shown as
    // signed 32-bit values.
    return {
        {"an empty file", {}, "", " 0 で読み込み失敗.\n"},
        {"eleven bytes", Bytes(11, 'R'), "", " 11 で読み込み失敗.\n"},
        {"RIFX instead of RIFF", riffOnly("RIFX", "WAVE"), "", "'RIFF' フォーマットでない.\n"},
        {"neither mark", riffOnly("RIFX", "AVI "), "", "'WAVE' が無い.\n"},
        {"format block cut short",
         WaveBuilder().chunk("fmt ", 16, {1, 0, 1, 0}).bytes(), "", fmtLine},
        {"format tag 3",
         WaveBuilder().chunk("fmt ", formatBlock(3, 1, 8000, 32000, 4, 32)).bytes(),
         formatLines(3, 1, 8000, 32000, 4, 32),
         fmtLine + "\nこのプログラムは無圧縮PCMのみを対象とします.\nこのwavファイルの形式は 0003 です．\n"},
        {"extensible format tag, upper-case code",
         WaveBuilder().chunk("fmt ", formatBlock(0xFFFE, 2, 48000, 288000, 6, 24)).bytes(),
         formatLines(0xFFFE, 2, 48000, 288000, 6, 24),
         fmtLine + "\nこのプログラムは無圧縮PCMのみを対象とします.\nこのwavファイルの形式は FFFE です．\n"},
        {"24-bit samples",
         WaveBuilder().chunk("fmt ", formatBlock(1, 2, 48000, 288000, 6, 24)).bytes(),
         formatLines(1, 2, 48000, 288000, 6, 24),
         fmtLine + "\nこのプログラムは8/16ビットサンプリングされたものを対象とします\nこのwavファイルの bits/secは 24 です．\n"},
        {"format chunk declaring 14 bytes reads the data identifier as bits",
         WaveBuilder().chunk("fmt ", 14, firstBytes(formatBlock(1, 1, 8000, 8000, 1, 8), 14))
             .chunk("data", {1, 2}).bytes(),
         formatLines(1, 1, 8000, 8000, 1, 0x6164),
         " \"fmt \"の長さ: 14 [bytes]\n\nこのプログラムは8/16ビットサンプリングされたものを対象とします\n"
         "このwavファイルの bits/secは 24932 です．\n"},
        {"no channels",
         WaveBuilder().chunk("fmt ", formatBlock(1, 0, 8000, 8000, 1, 8)).bytes(),
         formatLines(1, 0, 8000, 8000, 1, 8), fmtLine + "\nチャンネル数が 0 です.\n"},
        {"no bytes per second",
         WaveBuilder().chunk("fmt ", formatBlock(1, 1, 8000, 0, 1, 8)).bytes(),
         formatLines(1, 1, 8000, 0, 1, 8), fmtLine + "\nバイト数 / 秒 が 0 です.\n"},
        {"empty data chunk",
         WaveBuilder().chunk("fmt ", pcmFormat(1, 8000, 8)).chunk("data", {}).bytes(),
         formatLines(1, 1, 8000, 8000, 1, 8),
         fmtLine + "\n \"data\" の長さ: 0 [bytes]\nメモリが確保できません.\n"},
        {"data chunk longer than the file",
         WaveBuilder().chunk("fmt ", pcmFormat(1, 8000, 8)).chunk("data", 100, Bytes(99, 1)).bytes(),
         formatLines(1, 1, 8000, 8000, 1, 8),
         fmtLine + "\n \"data\" の長さ: 100 [bytes]\n読み込みに失敗しました.\n"},
        {"data chunk declaring 4 GiB - 1 in a small file",
         WaveBuilder().chunk("fmt ", pcmFormat(1, 8000, 8)).chunk("data", 0xFFFFFFFF, Bytes(8, 1)).bytes(),
         formatLines(1, 1, 8000, 8000, 1, 8),
         fmtLine + "\n \"data\" の長さ: -1 [bytes]\n読み込みに失敗しました.\n"},
        {"no format chunk", WaveBuilder().chunk("data", {1, 2}).bytes(), "",
         "\n \"data\" の長さ: 2 [bytes]\n'fmt ' チャンクが無い.\n"},
        {"no data chunk", WaveBuilder().chunk("fmt ", pcmFormat(1, 8000, 8)).bytes(),
         formatLines(1, 1, 8000, 8000, 1, 8), fmtLine + "'data' チャンクが無い.\n"},
        {"neither chunk", riffOnly("RIFF", "WAVE"), "", "'fmt ' チャンクが無い.\n"},
        {"a rejected format stops the walk before later chunks",
         WaveBuilder().chunk("fmt ", formatBlock(2, 1, 8000, 8000, 1, 4)).chunk("LIST", {1, 2, 3, 4}).bytes(),
         formatLines(2, 1, 8000, 8000, 1, 4),
         fmtLine + "\nこのプログラムは無圧縮PCMのみを対象とします.\nこのwavファイルの形式は 0002 です．\n"},
    };
}

TEST_F(WaveReader, RejectsEachFaultWithItsTexts) {
    for (const Rejection& r : rejections()) {
        // The list of outcomes lives until this inner loop ends, so the records of one case are
        // gone before the next case writes to the same path.
        for (const auto& [name, o] : readBothWays(write(r.file))) {
            SCOPED_TRACE(std::string(r.what) + ", read from " + name);
            EXPECT_EQ(o.status, -1);
            EXPECT_EQ(o.out, cp932(nameLine(name) + r.outAfterName));
            EXPECT_EQ(o.err, cp932(r.err));
            // A failed read must leave nothing in the record, whichever way the input came in.
            // This matters most for the rows where a data chunk was met before the failure, such
            // as the one without a format chunk.
            EXPECT_EQ(o.record.samples.get(), nullptr);
            EXPECT_EQ(o.record.source.file, nullptr);
            EXPECT_EQ(o.record.source.held.blocks, nullptr);
        }
    }
}

// The name line is printed only after a successful open, so standard output stays empty here and
// the path appears in the error text instead.
TEST_F(WaveReader, ReportsAnInputThatCannotBeOpened) {
    const std::string path = (dir_ / "missing.wav").string();
    ReadOutcome o = readCaptured(path);
    EXPECT_EQ(o.status, -1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, cp932(" " + path + "をオープンできません.\n"));
}

// Chunk walks that succeed, with the lines between the name and duration.
struct Walk {
    const char* what;
    Bytes file;
    std::string out;  // UTF-8, between the name line and the duration line
    std::string err;  // UTF-8
    // Size of the data body that the record must end up with. If a file has several data chunks,
    // this describes the last one the walk reaches.
    std::int32_t dataSize;
    // Position of that body in the file, counted from its first byte. The test cuts the expected
    // samples out of the file with it, so offset plus size must stay within the file.
    std::int64_t dataOffset;
};

// Each dataOffset is a sum of 12 for the RIFF header, 8 plus the body for each chunk passed, any
// pad byte, and 8 for the data header itself. With a 26-byte LIST and a 16-byte format chunk in
// front, that is 12 + 34 + 24 + 8 = 78. A 3-byte junk chunk takes 12 bytes with its pad and 11
// without, so the body moves from 56 to 55.
std::vector<Walk> walks() {
    const Bytes fmt8 = pcmFormat(1, 8000, 8);
    const std::string lines8 = formatLines(1, 1, 8000, 8000, 1, 8);
    Bytes fmt18 = fmt8;
    fmt18.insert(fmt18.end(), {0, 0});
    // The fill is not zero, so bytes beyond the first 16 cannot pass for a pad or for a valid
    // header if the reader stops skipping them.
    Bytes fmt40 = fmt8;
    fmt40.resize(40, 0xEE);
    Bytes fmt17 = fmt8;
    // The 17th byte is not zero either, so the pad can only be the zero byte that the row adds
    // after the body.
    fmt17.push_back(0xEE);
    const std::string fmtLine = " \"fmt \"の長さ: 16 [bytes]\n";
    // In the 15-byte row the block's 16th byte is the high byte of the bit depth 8, which is zero;
    // it has already been read, so it counts as the pad and no further byte is skipped. In the
    // last row the size 2147483600 still fits a signed 32-bit value, but the body starts at 53, so
    // its end would be 2147483653, past 2^31. Rows where the walk ends early keep the data chunk
    // found before that point and still succeed.
    return {
        {"LIST before and after the data is reported on standard output and skipped",
         WaveBuilder().chunk("LIST", Bytes(26, 'x')).chunk("fmt ", fmt8).chunk("data", {1, 2, 3})
             .chunk("LIST", Bytes(4, 'y')).bytes(),
         " \"LIST\"の長さ: 26 [bytes]\n" + lines8 + " \"LIST\"の長さ: 4 [bytes]\n",
         " \"fmt \"の長さ: 16 [bytes]\n\n \"data\" の長さ: 3 [bytes]\n", 3, 12 + 34 + 24 + 8},
        {"fmt of 18 and 40 bytes: only 16 are read, the walk goes on after the body",
         WaveBuilder().chunk("fmt ", fmt18).chunk("fmt ", fmt40).chunk("data", {1}).bytes(),
         lines8 + lines8,
         " \"fmt \"の長さ: 18 [bytes]\n \"fmt \"の長さ: 40 [bytes]\n\n \"data\" の長さ: 1 [bytes]\n", 1,
         12 + 26 + 48 + 8},
        {"data before fmt; an odd body followed by a header, not a pad byte",
         WaveBuilder().chunk("data", {9, 9, 9}).chunk("fmt ", fmt8).bytes(), lines8,
         "\n \"data\" の長さ: 3 [bytes]\n \"fmt \"の長さ: 16 [bytes]\n", 3, 20},
        {"a second data chunk replaces the first",
         WaveBuilder().chunk("fmt ", fmt8).chunk("data", {1, 2, 3, 4}).chunk("data", {5, 6}).bytes(), lines8,
         " \"fmt \"の長さ: 16 [bytes]\n\n \"data\" の長さ: 4 [bytes]\n\n \"data\" の長さ: 2 [bytes]\n", 2,
         12 + 24 + 12 + 8},
        {"a trailing partial header ends the walk",
         WaveBuilder().chunk("fmt ", fmt8).chunk("data", {1}).raw({'L', 'I', 'S', 'T', 9, 0, 0}).bytes(), lines8,
         " \"fmt \"の長さ: 16 [bytes]\n\n \"data\" の長さ: 1 [bytes]\n", 1, 44},
        {"a chunk running past the end ends the walk",
         WaveBuilder().chunk("fmt ", fmt8).chunk("data", {1}).chunk("junk", 5000, {1, 2}).bytes(),
         lines8 + " \"junk\"の長さ: 5000 [bytes]\n",
         " \"fmt \"の長さ: 16 [bytes]\n\n \"data\" の長さ: 1 [bytes]\n", 1, 44},
        {"a size of 2^31 or more prints as negative and ends the walk",
         WaveBuilder().chunk("fmt ", fmt8).chunk("data", {1}).chunk("big ", 0xFFFFFFF0, {}).chunk("data", {1, 2})
             .bytes(),
         lines8 + " \"big \"の長さ: -16 [bytes]\n",
         " \"fmt \"の長さ: 16 [bytes]\n\n \"data\" の長さ: 1 [bytes]\n", 1, 44},
        // RIFF pads a body of odd size with a zero byte; a byte that is not
        // zero after it starts the next header.
        {"an odd chunk and its pad byte before the data",
         WaveBuilder().chunk("fmt ", fmt8).chunk("junk", Bytes(3, 'j')).raw({0}).chunk("data", {1, 2}).bytes(),
         lines8 + " \"junk\"の長さ: 3 [bytes]\n", fmtLine + "\n \"data\" の長さ: 2 [bytes]\n", 2, 12 + 24 + 12 + 8},
        {"a format chunk of 17 bytes and its pad byte",
         WaveBuilder().chunk("fmt ", fmt17).raw({0}).chunk("data", {1, 2}).bytes(), lines8,
         " \"fmt \"の長さ: 17 [bytes]\n\n \"data\" の長さ: 2 [bytes]\n", 2, 12 + 26 + 8},
        {"a format chunk declared 15 bytes: the zero 16th byte of its block is the pad byte",
         WaveBuilder().chunk("fmt ", 15, fmt8).chunk("data", {1, 2}).bytes(), lines8,
         " \"fmt \"の長さ: 15 [bytes]\n\n \"data\" の長さ: 2 [bytes]\n", 2, 12 + 24 + 8},
        {"a data chunk of odd size and its pad byte, then LIST",
         WaveBuilder().chunk("fmt ", fmt8).chunk("data", {1, 2, 3}).raw({0}).chunk("LIST", Bytes(4, 'y')).bytes(),
         lines8 + " \"LIST\"の長さ: 4 [bytes]\n", fmtLine + "\n \"data\" の長さ: 3 [bytes]\n", 3, 44},
        {"a pad byte as the file's last byte",
         WaveBuilder().chunk("fmt ", fmt8).chunk("data", {1, 2, 3}).raw({0}).bytes(), lines8,
         fmtLine + "\n \"data\" の長さ: 3 [bytes]\n", 3, 44},
        {"an odd body followed by a byte that is not zero: the next header starts there",
         WaveBuilder().chunk("fmt ", fmt8).chunk("junk", Bytes(3, 'j')).chunk("data", {1, 2}).bytes(),
         lines8 + " \"junk\"の長さ: 3 [bytes]\n", fmtLine + "\n \"data\" の長さ: 2 [bytes]\n", 2, 12 + 24 + 11 + 8},
        {"an odd chunk whose pad was left out, then an odd chunk with its pad: the declared size says a pad may "
         "follow, not where the body ends",
         WaveBuilder().chunk("fmt ", fmt8).chunk("junk", Bytes(3, 'j')).chunk("LIST", Bytes(3, 'l')).raw({0})
             .chunk("data", {1, 2}).bytes(),
         lines8 + " \"junk\"の長さ: 3 [bytes]\n \"LIST\"の長さ: 3 [bytes]\n",
         fmtLine + "\n \"data\" の長さ: 2 [bytes]\n", 2, 12 + 24 + 11 + 12 + 8},
        {"a chunk whose end reaches 2^31 ends the walk",
         WaveBuilder().chunk("fmt ", fmt8).chunk("data", {1}).chunk("big ", 0x7FFFFFD0, {}).chunk("data", {1, 2})
             .bytes(),
         lines8 + " \"big \"の長さ: 2147483600 [bytes]\n",
         " \"fmt \"の長さ: 16 [bytes]\n\n \"data\" の長さ: 1 [bytes]\n", 1, 44},
    };
}

TEST_F(WaveReader, WalksEveryChunkToTheEnd) {
    for (const Walk& w : walks()) {
        // The expected samples come from the built file itself, so each row gives only a position
        // and a size, not a second copy of the bytes.
        const auto at = w.file.begin() + static_cast<std::ptrdiff_t>(w.dataOffset);
        const Bytes body(at, at + w.dataSize);
        // The outcome is taken by non-const reference because readSamples needs a mutable source.
        for (auto& [name, o] : readBothWays(write(w.file))) {
            SCOPED_TRACE(std::string(w.what) + ", read from " + name);
            EXPECT_EQ(o.status, 0);
            char duration[64];
            // Every row uses one channel of 8 bits at 8000 Hz, so a byte lasts 1/8000 second. A
            // row with another format would need its own byte rate here. Three bytes give
            // 0.000375, printed as 0.000.
            std::snprintf(duration, sizeof duration, "\n 時間=%.3f\n", w.dataSize / 8000.0);
            EXPECT_EQ(o.out, cp932(nameLine(name) + w.out + duration));
            EXPECT_EQ(o.err, cp932(w.err));
            EXPECT_EQ(o.record.dataSize, w.dataSize);
            // The status check above does not stop the test, so this guard keeps a failed read
            // from being followed by a read of its empty source.
            if (o.status == 0) {
                Bytes got(body.size());
                EXPECT_EQ(readSamples(&o.record.source, 0, got.data(), got.size()), 0);
                EXPECT_EQ(got, body);
            }
        }
    }
}

TEST_F(WaveReader, WritesIdentifierBytesUnchanged) {
    // Zero bytes and bytes above 0x7F go into the length line as they are.
    // (The body before is even: after an odd one a zero byte is a pad byte.)
    const Bytes id = {0x00, 0x82, 0xA0, 0xFF};
    // The extra chunk is appended by hand after the builder is done: four identifier bytes, a
    // little-endian size and a two-byte body.
    Bytes file = WaveBuilder().chunk("fmt ", pcmFormat(1, 8000, 8)).chunk("data", {1, 2}).bytes();
    file.insert(file.end(), id.begin(), id.end());
    testing::appendLe32(&file, 2);
    file.insert(file.end(), {7, 7});
    const std::string path = write(file);
    ReadOutcome o = readCaptured(path);
    ASSERT_EQ(o.status, 0);
    // The identifier is built from iterators, because a C string would end at its leading zero
    // byte. It is joined in after the conversion, as its bytes are not UTF-8 text and must reach
    // the output as they are.
    const std::string expectedLine = " \"" + std::string(id.begin(), id.end()) + "\"" + cp932("の長さ: 2 [bytes]\n");
    // The search compares the full length of the expected line, zero byte included. Only this line
    // is looked for, since the rest of the output is covered by the other tests.
    EXPECT_NE(o.out.find(expectedLine), std::string::npos);
}

}  // namespace
}  // namespace korvane
