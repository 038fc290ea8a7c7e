// File access with 64-bit positions: sizes and positions past 2 and 4 GiB,
// streams that cannot seek, and binary reading and writing on every system;
// and whole runs on files over 2 GiB.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file_io/file_io.h"
#include "file_io/input_source.h"
#include "support/cp932_expect.h"
#include "support/run_command.h"
#include "support/wave_builder.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::ScratchDir;

constexpr std::int64_t kGiB = std::int64_t{1} << 30;

TEST(FileIo, MeasuresASizeAndKeepsThePosition) {
    ScratchDir dir;
    testing::writeFile(dir / "f", Bytes(1000, 7));
    OwnedFile f{openForReading((dir / "f").string().c_str())};
    ASSERT_NE(f.get(), nullptr);
    ASSERT_EQ(seekTo(f.get(), 123), 0);
    EXPECT_EQ(measureSize(f.get()), 1000);
    EXPECT_EQ(tellPosition(f.get()), 123);
    EXPECT_EQ(seekTo(f.get(), -1), -1);
    EXPECT_EQ(tellPosition(f.get()), 123);

    testing::writeFile(dir / "empty", Bytes{});
    OwnedFile empty{openForReading((dir / "empty").string().c_str())};
    ASSERT_NE(empty.get(), nullptr);
    EXPECT_EQ(measureSize(empty.get()), 0);
    EXPECT_EQ(openForReading((dir / "missing").string().c_str()).get(), nullptr);
}

TEST(FileIo, ReadsAndWritesBytesUntranslated) {
    // Text mode would turn "\n" into "\r\n" when writing, and "\r\n" back
    // into "\n" and 0x1A into an end of file when reading.
    ScratchDir dir;
    const std::string path = (dir / "b").string();
    const Bytes bytes{'a', '\n', 'b', '\r', '\n', 0x1A, 'c', 0, '\r'};
    {
        OwnedFile out{openForWriting(path.c_str())};
        ASSERT_NE(out.get(), nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out.get()), bytes.size());
    }
    EXPECT_EQ(testing::readFile(path), bytes);

    OwnedFile in{openForReading(path.c_str())};
    ASSERT_NE(in.get(), nullptr);
    EXPECT_EQ(measureSize(in.get()), static_cast<std::int64_t>(bytes.size()));
    Bytes back(bytes.size() + 1);
    EXPECT_EQ(std::fread(back.data(), 1, back.size(), in.get()), bytes.size());
    back.resize(bytes.size());
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(tellPosition(in.get()), static_cast<std::int64_t>(bytes.size()));
}

TEST(FileIo, WritingReplacesTheWholeFile) {
    ScratchDir dir;
    const std::string path = (dir / "old").string();
    testing::writeFile(path, Bytes(50, 1));
    {
        OwnedFile out{openForWriting(path.c_str())};
        ASSERT_NE(out.get(), nullptr);
        std::fputc('x', out.get());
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
        OwnedFile out{openForWriting(path.c_str())};
        ASSERT_NE(out.get(), nullptr);
        ASSERT_EQ(seekTo(out.get(), end), 0);
        EXPECT_EQ(tellPosition(out.get()), end);
        if (std::fwrite("xyz", 1, 3, out.get()) != 3 || std::fflush(out.get()) != 0) {
            GTEST_SKIP() << "this file system takes no file of 5 GiB";
        }
    }
    std::error_code sizeError;
    ASSERT_EQ(fs::file_size(path, sizeError), static_cast<std::uintmax_t>(end + 3));

    OwnedFile in{openForReading(path.c_str())};
    ASSERT_NE(in.get(), nullptr);
    EXPECT_EQ(measureSize(in.get()), end + 3);
    EXPECT_EQ(tellPosition(in.get()), 0);
    for (const std::int64_t at : {3 * kGiB, 4 * kGiB + 1, end + 1}) {
        SCOPED_TRACE(at);
        ASSERT_EQ(seekTo(in.get(), at), 0);
        EXPECT_EQ(tellPosition(in.get()), at);
        EXPECT_EQ(measureSize(in.get()), end + 3);
        EXPECT_EQ(tellPosition(in.get()), at);
    }
    ASSERT_EQ(seekTo(in.get(), end + 1), 0);
    char last[3] = {};
    EXPECT_EQ(std::fread(last, 1, sizeof last, in.get()), 2u);
    EXPECT_EQ(std::string(last, 2), "yz");
    EXPECT_EQ(tellPosition(in.get()), end + 3);
}

// Writes a sparse WAVE file: a "JUNK" chunk of `junkSize` bytes, the format
// of 16-bit stereo at 2^20 bytes a second, a "data" chunk of `dataSize`
// bytes holding `samples` at `samplesAt`, and a "LIST" chunk of `listSize`
// bytes; only the headers and the samples are written. The standard
// library's streams write it, not the code under test, so that a fault in
// the latter cannot pass for a file system without large files. Returns
// false when the file system takes no such file.
bool writeSparseWave(const fs::path& path, std::uint32_t junkSize, std::uint32_t dataSize, std::int64_t samplesAt,
                     const Bytes& samples, std::uint32_t listSize) {
    const std::int64_t dataStart = 12 + 8 + std::int64_t{junkSize} + 8 + 16 + 8;
    const std::int64_t listStart = dataStart + dataSize;
    const std::int64_t end = listSize == 0 ? listStart : listStart + 8 + listSize;
    Bytes head{'R', 'I', 'F', 'F'};
    testing::appendLe32(&head, static_cast<std::uint32_t>(end - 8));
    head.insert(head.end(), {'W', 'A', 'V', 'E', 'J', 'U', 'N', 'K'});
    testing::appendLe32(&head, junkSize);
    Bytes format{'f', 'm', 't', ' ', 16, 0, 0, 0};
    const Bytes block = testing::pcmFormat(2, 1 << 18, 16);
    format.insert(format.end(), block.begin(), block.end());
    format.insert(format.end(), {'d', 'a', 't', 'a'});
    testing::appendLe32(&format, dataSize);
    Bytes list{'L', 'I', 'S', 'T'};
    testing::appendLe32(&list, listSize);

    std::ofstream out(path, std::ios::binary);
    auto put = [&](std::int64_t at, const Bytes& bytes) {
        out.seekp(static_cast<std::streamoff>(at));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    put(0, head);
    put(dataStart - static_cast<std::int64_t>(format.size()), format);
    put(dataStart + samplesAt, samples);
    if (listSize != 0) put(listStart, list);
    put(end - 1, Bytes{0});  // makes the file as long as its chunks say
    out.close();
    return !out.fail();
}

TEST(FileIo, ConvertsFilesOverTwoGibibytes) {
    // A 32-bit system without large-file support cannot even open such a
    // file, and would cut positions past 2 GiB to 32 bits. Each file draws
    // the same 4096 frames as a small file that holds only them.
    Bytes samples;
    std::uint32_t state = 20261212;
    for (int i = 0; i < 4096 * 2; ++i) {
        state = state * 1664525u + 1013904223u;
        testing::appendLe16(&samples, static_cast<std::uint16_t>(state >> 16));
    }
    struct Case {
        const char* what;
        std::uint32_t junkSize;
        std::uint32_t dataSize;
        std::int64_t samplesAt;  // in the "data" body
        std::uint32_t listSize;
        const char* start;       // seconds: samplesAt / 2^20
    };
    const Case cases[] = {
        // The file is 2.25 GiB; the walk ends at the "LIST" chunk.
        {"data in the first 2 GiB", 0x70000000, 1 << 16, 0, 0x20000000, "0"},
        // The drawn frames lie 2.09 GiB into the file, past 2^31.
        {"data across 2 GiB", 0x60000000, 0x40000000, std::int64_t{600} << 20, 0, "600"},
    };
    ScratchDir small;
    testing::writeFile(small / "in.wav", testing::pcmWave(2, 1 << 18, 16, samples));
    const auto expected = testing::runKorvane(small.path(), {"in.wav", "0", "0.015625", "300", "100"});
    ASSERT_EQ(expected.status, 0) << expected.err;

    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ScratchDir dir;
#ifdef _WIN32
        // NTFS fills the gaps with zeros on disk unless the file is marked sparse.
        std::error_code noSpace;
        if (fs::space(dir.path(), noSpace).available < std::uintmax_t{6} << 30 || noSpace) {
            GTEST_SKIP() << "less than 6 GiB free for a 2.5 GiB file";
        }
#endif
        if (!writeSparseWave(dir / "in.wav", k.junkSize, k.dataSize, k.samplesAt, samples, k.listSize)) {
            GTEST_SKIP() << "this file system takes no file over 2 GiB";
        }
        ASSERT_GT(fs::file_size(dir / "in.wav"), std::uintmax_t{2} << 30);
        const auto r = testing::runKorvane(dir.path(), {"in.wav", k.start, "0.015625", "300", "100"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(testing::cp932(" \"JUNK\"の長さ: " + std::to_string(k.junkSize) + " [bytes]\n")),
                  std::string::npos);
        EXPECT_NE(r.err.find(testing::cp932(" \"data\" の長さ: " + std::to_string(k.dataSize) + " [bytes]\n")),
                  std::string::npos);
        for (const char* picture : {"leftWave.bmp", "rightWave.bmp"}) {
            EXPECT_TRUE(testing::readFile(dir / picture) == testing::readFile(small / picture)) << picture;
        }
    }
}

TEST(FileIo, AChunkEndingAtTwoGibibytesEndsTheWalk) {
    // A "JUNK" chunk whose end is exactly 2^31, with the format and the data
    // after it: the walk ends at 2^31, so no "fmt " chunk is found. Through a
    // pipe, the same.
    ScratchDir dir;
#ifdef _WIN32
    std::error_code noSpace;
    if (fs::space(dir.path(), noSpace).available < std::uintmax_t{5} << 30 || noSpace) {
        GTEST_SKIP() << "less than 5 GiB free for a 2 GiB file";
    }
#endif
    constexpr std::uint32_t kJunkSize = (std::uint32_t{1} << 31) - 20;  // its body starts at 20
    if (!writeSparseWave(dir / "in.wav", kJunkSize, 4, 0, Bytes{1, 2, 3, 4}, 0)) {
        GTEST_SKIP() << "this file system takes no file over 2 GiB";
    }
    auto expectWalkEnded = [](const testing::RunResult& r, const std::string& name) {
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, testing::cp932("\nファイル名[" + name + "]\n \"JUNK\"の長さ: 2147483628 [bytes]\n"));
        EXPECT_EQ(r.err, testing::cp932("'fmt ' チャンクが無い.\n"));
    };
    expectWalkEnded(testing::runKorvane(dir.path(), {"in.wav", "0", "1"}), "in.wav");
#ifndef _WIN32
    const std::string piped = "cat in.wav | " + testing::builtCommandLine(KORVANE_BINARY, {"/dev/stdin", "0", "1"});
    expectWalkEnded(testing::runLine(dir.path(), piped), "/dev/stdin");
#endif
}

TEST(FileIo, AFolderCannotBeOpenedForReading) {
    ScratchDir dir;
    fs::create_directory(dir / "sub.wav");
    EXPECT_EQ(openForReading((dir / "sub.wav").string().c_str()).get(), nullptr);
}

TEST(FileIo, APipeHasNoSize) {
    int ends[2];
#ifdef _WIN32
    ASSERT_EQ(_pipe(ends, 4096, _O_BINARY), 0);
    OwnedFile reading{_fdopen(ends[0], "rb")};
    OwnedFile writing{_fdopen(ends[1], "wb")};
#else
    ASSERT_EQ(pipe(ends), 0);
    OwnedFile reading{fdopen(ends[0], "rb")};
    OwnedFile writing{fdopen(ends[1], "wb")};
#endif
    ASSERT_NE(reading.get(), nullptr);
    ASSERT_NE(writing.get(), nullptr);
    ASSERT_EQ(std::fwrite("abcd", 1, 4, writing.get()), 4u);
    ASSERT_EQ(std::fflush(writing.get()), 0);
    EXPECT_EQ(measureSize(reading.get()), -1);
    EXPECT_EQ(seekTo(reading.get(), 2), -1);
    char got[4] = {};
    EXPECT_EQ(std::fread(got, 1, sizeof got, reading.get()), 4u);
    EXPECT_EQ(std::string(got, 4), "abcd");
}

// ---------------------------------------------------------------------------
// Pictures replace what their name holds whole, or leave it as it was.

// Writes `bytes` through a replacement of `path`, as a picture is written,
// and reports a write that failed when `whole` is false. Returns the status
// of opening, or else of finishing.
int replaceWith(const fs::path& path, const Bytes& bytes, bool whole = true) {
    Replacement replacement;
    if (openReplacement(path.string().c_str(), &replacement) != 0) return -1;
    std::fwrite(bytes.data(), 1, bytes.size(), replacement.file.get());
    return finishReplacement(&replacement, whole);
}

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Whether the system lets this process write the file at `path` (root may
// where others may not, and so may Wine run by root); canMakeFileIn below,
// the same for making a file in a folder.
bool canWrite(const fs::path& path) {
    return OwnedFile(std::fopen(path.string().c_str(), "r+b")) != nullptr;
}

TEST(Replacement, ReplacesAFileWholeOrLeavesItAsItWas) {
    ScratchDir dir;
    const fs::path picture = dir / "p.bmp";
    EXPECT_EQ(replaceWith(picture, Bytes(10, 1), false), -1);
    EXPECT_TRUE(namesIn(dir.path()).empty()) << "a failed write leaves nothing where nothing was";
    EXPECT_EQ(replaceWith(picture, Bytes(10, 1)), 0);
    EXPECT_EQ(testing::readFile(picture), Bytes(10, 1));
    EXPECT_EQ(replaceWith(picture, Bytes(3, 2), false), -1);
    EXPECT_EQ(testing::readFile(picture), Bytes(10, 1)) << "a failed write leaves the earlier file whole";
    EXPECT_EQ(replaceWith(picture, Bytes(3, 2)), 0);
    EXPECT_EQ(testing::readFile(picture), Bytes(3, 2));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"p.bmp"});

    // A new file left behind by a killed run of the same process number is
    // left alone.
#ifdef _WIN32
    const std::string pid = std::to_string(_getpid());
#else
    const std::string pid = std::to_string(getpid());
#endif
    testing::writeFile(dir / ("p.bmp.korvane-" + pid), Bytes(4, 9));
    EXPECT_EQ(replaceWith(picture, Bytes(5, 3)), 0);
    EXPECT_EQ(testing::readFile(picture), Bytes(5, 3));
    EXPECT_EQ(testing::readFile(dir / ("p.bmp.korvane-" + pid)), Bytes(4, 9));
    EXPECT_EQ(namesIn(dir.path()).size(), 2u);
}

TEST(Replacement, RefusesANameThatCannotBeWrittenBeforeWritingAnything) {
    ScratchDir dir;
    fs::create_directory(dir / "folder.bmp");
    EXPECT_EQ(replaceWith(dir / "folder.bmp", Bytes(3, 1)), -1);
    EXPECT_EQ(replaceWith(dir / "no-such-folder" / "p.bmp", Bytes(3, 1)), -1);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"folder.bmp"});
    testing::writeFile(dir / "kept.bmp", Bytes(6, 7));
    fs::permissions(dir / "kept.bmp", fs::perms::owner_read);
    if (canWrite(dir / "kept.bmp")) {
        fs::permissions(dir / "kept.bmp", fs::perms::owner_all);
        GTEST_SKIP() << "this process may write a read-only file (it runs as root); Command."
                        "RefusesAPictureThatCannotBeWrittenAndWritesInPlaceWhereTheFolderTakesNoNewFile runs korvane "
                        "as another user";
    }
    EXPECT_EQ(replaceWith(dir / "kept.bmp", Bytes(3, 1)), -1);
    fs::permissions(dir / "kept.bmp", fs::perms::owner_all);
    EXPECT_EQ(testing::readFile(dir / "kept.bmp"), Bytes(6, 7));
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"folder.bmp", "kept.bmp"}));
}

#ifndef _WIN32
TEST(Replacement, WritesInPlaceThroughLinks) {
    // A symbolic link, or one of two hard links: moving a new file over the
    // name would cut it off from the file the other names lead to.
    ScratchDir dir;
    testing::writeFile(dir / "target.bmp", Bytes(8, 1));
    fs::create_symlink("target.bmp", dir / "soft.bmp");
    EXPECT_EQ(replaceWith(dir / "soft.bmp", Bytes(2, 5)), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "soft.bmp"));
    EXPECT_EQ(testing::readFile(dir / "target.bmp"), Bytes(2, 5));

    testing::writeFile(dir / "one.bmp", Bytes(8, 1));
    std::error_code linked;
    fs::create_hard_link(dir / "one.bmp", dir / "two.bmp", linked);
    if (linked) GTEST_SKIP() << "no hard links on this system: " << linked.message();
    EXPECT_EQ(replaceWith(dir / "two.bmp", Bytes(3, 6)), 0);
    EXPECT_EQ(testing::readFile(dir / "one.bmp"), Bytes(3, 6));
    EXPECT_EQ(fs::hard_link_count(dir / "two.bmp"), 2u);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"one.bmp", "soft.bmp", "target.bmp", "two.bmp"}));
}

TEST(Replacement, GivesAReplacedFileTheModeOfANewOne) {
    ScratchDir dir;
    ASSERT_EQ(replaceWith(dir / "new.bmp", Bytes(2, 1)), 0);
    const fs::perms fresh = fs::status(dir / "new.bmp").permissions();
    testing::writeFile(dir / "old.bmp", Bytes(2, 1));
    fs::permissions(dir / "old.bmp", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(replaceWith(dir / "old.bmp", Bytes(2, 2)), 0);
    EXPECT_EQ(fs::status(dir / "old.bmp").permissions(), fresh);
}

bool canMakeFileIn(const fs::path& folder) {
    const fs::path probe = folder / "probe";
    const bool made = OwnedFile(std::fopen(probe.string().c_str(), "wb")) != nullptr;
    fs::remove(probe);
    return made;
}

TEST(Replacement, WritesInPlaceWhereTheFolderTakesNoNewFile) {
    ScratchDir dir;
    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    testing::writeFile(locked / "p.bmp", Bytes(8, 1));
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    if (canMakeFileIn(locked)) {
        fs::permissions(locked, fs::perms::owner_all);
        GTEST_SKIP() << "this process may make files in a read-only folder (it runs as root); Command."
                        "RefusesAPictureThatCannotBeWrittenAndWritesInPlaceWhereTheFolderTakesNoNewFile runs korvane "
                        "as another user";
    }
    EXPECT_EQ(replaceWith(locked / "p.bmp", Bytes(3, 4)), 0);
    EXPECT_EQ(replaceWith(locked / "q.bmp", Bytes(3, 4)), -1);
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(testing::readFile(locked / "p.bmp"), Bytes(3, 4));
    EXPECT_EQ(namesIn(locked), std::vector<std::string>{"p.bmp"});
}
#endif

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
TEST(InputSource, AStreamStepsBackOnlyOverTheBytesItKeeps) {
    Bytes bytes(100);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    const testing::PipedInput piped(bytes);
    InputSource input;
    ASSERT_EQ(openInput(piped.name().c_str(), &input), 0);
    ASSERT_TRUE(isStream(&input));
    Bytes got(bytes.size());
    ASSERT_EQ(readBytes(&input, got.data(), got.size()), got.size());
    // Back over the bytes it keeps, which are given again as they came.
    moveTo(&input, 100 - static_cast<std::int64_t>(kLookBackBytes));
    Bytes again(kLookBackBytes + 1);
    EXPECT_EQ(readBytes(&input, again.data(), again.size()), kLookBackBytes);
    again.resize(kLookBackBytes);
    EXPECT_EQ(again, Bytes(bytes.end() - static_cast<std::ptrdiff_t>(kLookBackBytes), bytes.end()));
    // One byte further back is a fault of the walk that called it: it stops
    // the program, rather than hand it bytes it does not have.
    if (!testing::emulatorWords().empty()) GTEST_SKIP() << "a death test forks, which the emulator cannot follow";
    EXPECT_DEATH(moveTo(&input, 99 - static_cast<std::int64_t>(kLookBackBytes)),
                 "korvane: internal fault: the chunk walk stepped back further than a stream keeps");
}
#endif

}  // namespace
}  // namespace korvane
