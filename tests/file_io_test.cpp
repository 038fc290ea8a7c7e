// File access with 64-bit positions: sizes and positions past 2 and 4 GiB,
// streams that cannot seek, and binary reading and writing on every system.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "file_io/file_io.h"
#include "support/run_command.h"
#include "support/wave_builder.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::ScratchDir;

constexpr std::int64_t kGiB = std::int64_t{1} << 30;

// Closes a stream at the end of a scope.
struct Closer {
    std::FILE* stream;
    ~Closer() {
        if (stream != nullptr) std::fclose(stream);
    }
};

TEST(FileIo, MeasuresASizeAndKeepsThePosition) {
    ScratchDir dir;
    testing::writeFile(dir / "f", Bytes(1000, 7));
    Closer f{openForReading((dir / "f").string().c_str())};
    ASSERT_NE(f.stream, nullptr);
    ASSERT_EQ(seekTo(f.stream, 123), 0);
    EXPECT_EQ(measureSize(f.stream), 1000);
    EXPECT_EQ(tellPosition(f.stream), 123);
    EXPECT_EQ(seekTo(f.stream, -1), -1);
    EXPECT_EQ(tellPosition(f.stream), 123);

    testing::writeFile(dir / "empty", Bytes{});
    Closer empty{openForReading((dir / "empty").string().c_str())};
    ASSERT_NE(empty.stream, nullptr);
    EXPECT_EQ(measureSize(empty.stream), 0);
    EXPECT_EQ(openForReading((dir / "missing").string().c_str()), nullptr);
}

TEST(FileIo, ReadsAndWritesBytesUntranslated) {
    // Text mode would turn "\n" into "\r\n" when writing, and "\r\n" back
    // into "\n" and 0x1A into an end of file when reading.
    ScratchDir dir;
    const std::string path = (dir / "b").string();
    const Bytes bytes{'a', '\n', 'b', '\r', '\n', 0x1A, 'c', 0, '\r'};
    {
        Closer out{openForWriting(path.c_str())};
        ASSERT_NE(out.stream, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out.stream), bytes.size());
    }
    EXPECT_EQ(testing::readFile(path), bytes);

    Closer in{openForReading(path.c_str())};
    ASSERT_NE(in.stream, nullptr);
    EXPECT_EQ(measureSize(in.stream), static_cast<std::int64_t>(bytes.size()));
    Bytes back(bytes.size() + 1);
    EXPECT_EQ(std::fread(back.data(), 1, back.size(), in.stream), bytes.size());
    back.resize(bytes.size());
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(tellPosition(in.stream), static_cast<std::int64_t>(bytes.size()));
}

TEST(FileIo, WritingReplacesTheWholeFile) {
    ScratchDir dir;
    const std::string path = (dir / "old").string();
    testing::writeFile(path, Bytes(50, 1));
    {
        Closer out{openForWriting(path.c_str())};
        ASSERT_NE(out.stream, nullptr);
        std::fputc('x', out.stream);
    }
    EXPECT_EQ(testing::readFile(path), Bytes{'x'});
}

TEST(FileIo, SeeksAndMeasuresPastFourGibibytes) {
    // A sparse file of 5 GiB and 3 bytes: only its last bytes are written.
    // Positions between 2 and 4 GiB and past 4 GiB must survive whole, not
    // cut to 32 bits.
    ScratchDir dir;
    const std::string path = (dir / "big").string();
#ifdef _WIN32
    // NTFS fills the gap with zeros on disk unless the file is marked sparse.
    std::error_code noSpace;
    if (fs::space(dir.path(), noSpace).available < std::uintmax_t{8} << 30 || noSpace) {
        GTEST_SKIP() << "less than 8 GiB free for a 5 GiB file";
    }
#endif
    const std::int64_t end = 5 * kGiB;
    {
        Closer out{openForWriting(path.c_str())};
        ASSERT_NE(out.stream, nullptr);
        ASSERT_EQ(seekTo(out.stream, end), 0);
        EXPECT_EQ(tellPosition(out.stream), end);
        if (std::fwrite("xyz", 1, 3, out.stream) != 3 || std::fflush(out.stream) != 0) {
            GTEST_SKIP() << "this file system takes no file of 5 GiB";
        }
    }
    std::error_code sizeError;
    ASSERT_EQ(fs::file_size(path, sizeError), static_cast<std::uintmax_t>(end + 3));

    Closer in{openForReading(path.c_str())};
    ASSERT_NE(in.stream, nullptr);
    EXPECT_EQ(measureSize(in.stream), end + 3);
    EXPECT_EQ(tellPosition(in.stream), 0);
    for (const std::int64_t at : {3 * kGiB, 4 * kGiB + 1, end + 1}) {
        SCOPED_TRACE(at);
        ASSERT_EQ(seekTo(in.stream, at), 0);
        EXPECT_EQ(tellPosition(in.stream), at);
        EXPECT_EQ(measureSize(in.stream), end + 3);
        EXPECT_EQ(tellPosition(in.stream), at);
    }
    ASSERT_EQ(seekTo(in.stream, end + 1), 0);
    char last[3] = {};
    EXPECT_EQ(std::fread(last, 1, sizeof last, in.stream), 2u);
    EXPECT_EQ(std::string(last, 2), "yz");
    EXPECT_EQ(tellPosition(in.stream), end + 3);
}

TEST(FileIo, APipeHasNoSize) {
    int ends[2];
#ifdef _WIN32
    ASSERT_EQ(_pipe(ends, 4096, _O_BINARY), 0);
    Closer reading{_fdopen(ends[0], "rb")};
    Closer writing{_fdopen(ends[1], "wb")};
#else
    ASSERT_EQ(pipe(ends), 0);
    Closer reading{fdopen(ends[0], "rb")};
    Closer writing{fdopen(ends[1], "wb")};
#endif
    ASSERT_NE(reading.stream, nullptr);
    ASSERT_NE(writing.stream, nullptr);
    ASSERT_EQ(std::fwrite("abcd", 1, 4, writing.stream), 4u);
    ASSERT_EQ(std::fflush(writing.stream), 0);
    EXPECT_EQ(measureSize(reading.stream), -1);
    EXPECT_EQ(seekTo(reading.stream, 2), -1);
    char got[4] = {};
    EXPECT_EQ(std::fread(got, 1, sizeof got, reading.stream), 4u);
    EXPECT_EQ(std::string(got, 4), "abcd");
}

}  // namespace
}  // namespace korvane
