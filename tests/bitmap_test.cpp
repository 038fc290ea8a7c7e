// The BMP picture: headers, row layout, the white background and writing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bitmap/bitmap.h"
#include "conv_record/conv_record.h"
#include "support/cp932_expect.h"
#include "support/run_command.h"
#include "support/wave_builder.h"

namespace korvane {
namespace {

using testing::Bytes;
using testing::le32At;
using testing::ScratchDir;

TEST(Bitmap, PadsRowsToFourBytes) {
    // Indexed by width, so entry 0 is only a placeholder. Width 3 needs 9 bytes and rounds up to
    // 12, while width 4 fills 12 exactly.
    const int strides[] = {0, 4, 8, 12, 12, 16};
    for (int width = 1; width <= 5; ++width) {
        ConvRecord r;
        r.width = width;
        r.height = 2;
        ASSERT_EQ(prepareImage(&r), 0);
        EXPECT_EQ(r.rowStride, strides[width]) << "width " << width;
    }
}

TEST(Bitmap, WritesHeadersAndWhitePaddedRows) {
    ScratchDir dir;
    ConvRecord r;
    r.width = 3;  // 9 pixel bytes and 3 fill bytes per row
    r.height = 2;
    ASSERT_EQ(prepareImage(&r), 0);
    r.pixels[0] = 0x01;  // bottom-left pixel, blue byte
    const auto path = (dir / "p.bmp").string();
    ASSERT_EQ(writeBitmap(path.c_str(), &r), 0);

    const Bytes b = testing::readFile(path);
    // 14 bytes of file header and 40 of info header, then two rows of 12 bytes.
    ASSERT_EQ(b.size(), 54u + 24u);
    // All numbers are little-endian: 78 is the whole file size, 54 + 24, and the later 54 is the
    // offset where the pixels start.
    const Bytes expectedHeaders = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
        40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0,             // biSize, biWidth, biHeight
        1, 0, 24, 0,                                     // biPlanes, biBitCount
        0, 0, 0, 0, 0, 0, 0, 0,                          // biCompression, biSizeImage
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // resolution, colours
    };
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 54), expectedHeaders);
    // The first byte after the headers is pixels[0], so rows go out in memory order, bottom row
    // first.
    EXPECT_EQ(b[54], 0x01);
    // Starts past the one changed byte. The fill bytes must be 0xFF too, like the white pixels.
    for (std::size_t i = 55; i < b.size(); ++i) EXPECT_EQ(b[i], 0xFF) << "byte " << i;
}

TEST(Bitmap, DefaultSizeNeedsNoFillBytes) {
    ScratchDir dir;
    ConvRecord r;
    ASSERT_EQ(prepareImage(&r), 0);
    // An untouched record is 800 by 200, and 800 * 3 = 2400 is already a multiple of 4.
    EXPECT_EQ(r.rowStride, 2400);
    const auto path = (dir / "p.bmp").string();
    ASSERT_EQ(writeBitmap(path.c_str(), &r), 0);
    const Bytes b = testing::readFile(path);
    EXPECT_EQ(b.size(), 54u + 3u * 800u * 200u);
    // Offset 2 holds the file size, here 480054.
    EXPECT_EQ(le32At(b, 2), b.size());
}

TEST(Bitmap, PictureWithoutPixelsIsHeadersAlone) {
    // One zero dimension is enough to leave no pixels, so each is tried alone and then both
    // together.
    for (auto [width, height] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}}) {
        ScratchDir dir;
        ConvRecord r;
        r.width = width;
        r.height = height;
        ASSERT_EQ(prepareImage(&r), 0);
        // Success with a null buffer is a valid state, which writeBitmap has to accept below.
        EXPECT_EQ(r.pixels.get(), nullptr);
        const auto path = (dir / "p.bmp").string();
        ASSERT_EQ(writeBitmap(path.c_str(), &r), 0);
        const Bytes b = testing::readFile(path);
        ASSERT_EQ(b.size(), 54u);
        EXPECT_EQ(le32At(b, 2), 54u);
        // The headers keep the dimensions as given, even the non-zero one: width at offset 18,
        // height at 22.
        EXPECT_EQ(le32At(b, 18), static_cast<std::uint32_t>(width));
        EXPECT_EQ(le32At(b, 22), static_cast<std::uint32_t>(height));
    }
}

TEST(Bitmap, ReportsAFileThatCannotBeCreated) {
    ScratchDir dir;
    ConvRecord r;
    r.width = 2;
    r.height = 2;
    ASSERT_EQ(prepareImage(&r), 0);
    // The parent directory is never created, so the open itself fails.
    const auto path = (dir / "no-such-dir" / "p.bmp").string();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(writeBitmap(path.c_str(), &r), -1);
    // The expected text is converted to code page 932, so the comparison is on the encoded bytes.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), testing::cp932(path + " をオープンできません.\n"));
}

#if defined(__linux__) || defined(__EMSCRIPTEN__)
TEST(Bitmap, FailsSilentlyWhenTheDiskIsFull) {
    // /dev/full accepts the open and fails the writes, some of them only
    // when the buffer is flushed at the close. The WebAssembly build reaches
    // it through Node, on Linux.
    for (int height : {1, 100}) {
        // With a stride of 8, the two heights give files of 62 and 854 bytes.
        ConvRecord r;
        r.width = 2;
        r.height = height;
        ASSERT_EQ(prepareImage(&r), 0);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(writeBitmap("/dev/full", &r), -1);
        // Unlike a failed open, a failed write prints nothing; the return value alone reports it.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
}
#endif

}  // namespace
}  // namespace korvane
