// The 24-bit BMP picture in memory and on disk, and the pictures a
// conversion makes.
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

// Fills the headers and obtains a white pixel buffer of the record's size.
// Returns 0, or -1 after the memory text when no buffer is obtained.
int prepareImage(ConvRecord* record);

// Sets `rowStride` and the file header.
void initFileHeader(ConvRecord* record);

// Sets the info header.
void initInfoHeader(ConvRecord* record);

// Writes the picture to `name`. Returns 0, or -1: after the open text when
// the file cannot be created, silently when a write or the close fails.
int writeBitmap(const char* name, ConvRecord* record);

// Makes monoWave.bmp, or leftWave.bmp and rightWave.bmp for a two-channel
// file. Returns 0 when every picture is written, -1 at the first failure.
int makeChannelImages(ConvRecord* record);

}  // namespace korvane
