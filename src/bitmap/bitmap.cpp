#include "bitmap/bitmap.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "byte_order/byte_order.h"
#include "console/console.h"
#include "file_io/file_io.h"

namespace korvane {
namespace {

std::int64_t pixelBytes(const ConvRecord* record) {
    return std::int64_t{record->rowStride} * record->height;
}

}  // namespace

std::int64_t rowStrideFor(std::int64_t width) {
    const std::int64_t stride = 3 * width;
    const std::int64_t rest = stride % 4;
    return rest == 0 ? stride : stride + 4 - rest;  // fill bytes up to a multiple of four
}

bool pictureSizeFits(std::int64_t width, std::int64_t height) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    if (width < 0 || height < 0 || width > kMax || height > kMax) return false;
    return height == 0 || rowStrideFor(width) <= (kMax - kPixelOffset) / height;
}

void initFileHeader(ConvRecord* record) {
    // A picture without rows may be up to 2^31 - 1 pixels wide, a row no
    // 32-bit count holds; no row of it is ever stored, so its stride is left
    // at 0.
    const std::int64_t stride = rowStrideFor(record->width);
    record->rowStride = stride <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(stride) : 0;

    BitmapFileHeader& h = record->fileHeader;
    h.bfType = 0x4D42;  // "BM"
    h.bfSize = static_cast<std::uint32_t>(pixelBytes(record) + kPixelOffset);
    h.bfReserved1 = 0;
    h.bfReserved2 = 0;
    h.bfOffBits = kPixelOffset;
}

void initInfoHeader(ConvRecord* record) {
    BitmapInfoHeader& h = record->infoHeader;
    h.biSize = kInfoHeaderSize;
    h.biWidth = record->width;
    h.biHeight = record->height;  // positive: the bottom row comes first
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = 0;
    h.biSizeImage = 0;
    h.biXPelsPerMeter = 0;
    h.biYPelsPerMeter = 0;
    h.biClrUsed = 0;
    h.biClrImportant = 0;
}

int prepareImage(ConvRecord* record) {
    record->pixels.reset();
    if (!pictureSizeFits(record->width, record->height)) {
        sayErr(text::kNoMemory);
        return -1;
    }
    initFileHeader(record);
    initInfoHeader(record);
    const std::int64_t size = pixelBytes(record);
    if (size == 0) return 0;  // a picture without pixels needs no buffer
    record->pixels = allocateBytes(size);
    if (record->pixels == nullptr) {
        sayErr(text::kNoMemory);
        return -1;
    }
    // White background; the fill bytes at the end of each row are 0xFF too.
    std::memset(record->pixels.get(), 0xFF, static_cast<std::size_t>(size));
    return 0;
}

int writeBitmap(const char* name, ConvRecord* record) {
    const BitmapFileHeader& f = record->fileHeader;
    const BitmapInfoHeader& i = record->infoHeader;
    std::uint8_t headers[kPixelOffset];
    std::uint8_t* fh = headers;
    std::uint8_t* ih = headers + kFileHeaderSize;
    storeLe16(fh + 0,  f.bfType);
    storeLe32(fh + 2,  f.bfSize);
    storeLe16(fh + 6,  f.bfReserved1);
    storeLe16(fh + 8,  f.bfReserved2);
    storeLe32(fh + 10, f.bfOffBits);
    storeLe32(ih + 0,  i.biSize);
    storeLe32(ih + 4,  static_cast<std::uint32_t>(i.biWidth));
    storeLe32(ih + 8,  static_cast<std::uint32_t>(i.biHeight));
    storeLe16(ih + 12, i.biPlanes);
    storeLe16(ih + 14, i.biBitCount);
    storeLe32(ih + 16, i.biCompression);
    storeLe32(ih + 20, i.biSizeImage);
    storeLe32(ih + 24, static_cast<std::uint32_t>(i.biXPelsPerMeter));
    storeLe32(ih + 28, static_cast<std::uint32_t>(i.biYPelsPerMeter));
    storeLe32(ih + 32, i.biClrUsed);
    storeLe32(ih + 36, i.biClrImportant);

    // The name is checked before anything is written; the picture goes to a
    // new file that takes the name's place only once it is whole (see
    // openReplacement), so a failed write leaves an earlier picture as it was.
    Replacement out;
    if (openReplacement(name, &out) != 0) {
        sayErr(text::kOutputOpenFailed, name);
        return -1;
    }
    std::FILE* file = out.file.get();
    const auto size = static_cast<std::size_t>(pixelBytes(record));
    bool whole = std::fwrite(fh, kFileHeaderSize, 1, file) == 1 && std::fwrite(ih, kInfoHeaderSize, 1, file) == 1;
    if (whole && size > 0) whole = std::fwrite(record->pixels.get(), size, 1, file) == 1;
    // A write that only fails when the buffer is flushed (a full disk) shows
    // up when the file is closed; a picture is never reported written when it
    // is not.
    return finishReplacement(&out, whole);
}

}  // namespace korvane
