// The record that carries one conversion through every stage of a run, and
// the line segment the tracer hands to the line drawer.
#pragma once

#include <cstdint>

#include "file_io/sample_source.h"
#include "memory/memory.h"

namespace korvane {

// The 14-byte file header of a BMP picture.
struct BitmapFileHeader {
    std::uint16_t bfType;
    std::uint32_t bfSize;
    std::uint16_t bfReserved1;
    std::uint16_t bfReserved2;
    std::uint32_t bfOffBits;
};

// The 40-byte info header of a BMP picture. Its width and height are the
// bounds within which pixels are drawn.
struct BitmapInfoHeader {
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
};

// Every buffer and file the record holds is freed or closed by its owner
// when the record goes, or when a stage lets it go earlier.
struct ConvRecord {
    // What the reader found.
    std::uint16_t bitsPerSample = 0;
    std::int32_t dataSize = 0;  // read as unsigned 32 bits, compared as signed
    std::uint16_t channels = 0;
    std::uint32_t bytesPerSec = 0;
    // The whole "data" body in memory, for the reference renderer, which
    // draws from it; null otherwise.
    HeapArray<std::uint8_t> samples;
    // Where the reader left the "data" body, until the pictures have taken
    // the frames they need from it.
    SampleSource source;

    // The picture being made.
    BitmapFileHeader fileHeader{};
    BitmapInfoHeader infoHeader{};
    HeapArray<std::uint8_t> pixels;  // null when no picture is in progress
    std::int32_t rowStride = 0;

    // What the user asked for.
    float startSec = 0.0f;
    float lengthSec = 0.0f;
    std::int32_t width = 800;
    std::int32_t height = 200;
};

struct Segment {
    std::int32_t x0;
    std::int32_t y0;
    std::int32_t x1;
    std::int32_t y1;
};

}  // namespace korvane
