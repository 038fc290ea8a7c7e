// The 24-bit BMP picture being made: its headers and white pixel buffer in
// memory, and its file on disk.
#pragma once

#include <cstdint>

#include "conv_record/conv_record.h"

namespace korvane {

inline constexpr std::uint32_t kFileHeaderSize = 14;
inline constexpr std::uint32_t kInfoHeaderSize = 40;
inline constexpr std::uint32_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize;

// Bytes per pixel row: three per pixel, padded to a multiple of four.
// Counted in 64 bits, so that any 32-bit width gives its true row length.
std::int64_t rowStrideFor(std::int64_t width);

// Whether a picture of this size can be made: neither side negative or
// beyond 32 bits, and the whole file, headers and pixel rows, within the
// 2^31 - 1 bytes its 32-bit size fields can count. A picture without rows or
// without columns is its headers alone, however long its other side.
bool pictureSizeFits(std::int64_t width, std::int64_t height);

// Fills the headers and obtains a white pixel buffer of the record's size.
// Returns 0, or -1 after the memory text when no buffer is obtained or the
// size is one no picture can have; the record then holds no pixels.
int prepareImage(ConvRecord* record);

// Sets `rowStride` and the file header.
void initFileHeader(ConvRecord* record);

// Sets the info header.
void initInfoHeader(ConvRecord* record);

// Writes the picture to `name`. Returns 0, or -1: after the open text when
// the file cannot be created, silently when a write or the close fails.
int writeBitmap(const char* name, ConvRecord* record);

}  // namespace korvane
