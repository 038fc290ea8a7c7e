// The WAVE file reader: walks the RIFF chunks of the input from the first to
// the last, reports them, checks the format, and hands over the "data" body
// as a sample source.
#pragma once

#include <cstdint>
#include <cstdio>

#include "conv_record/conv_record.h"

namespace korvane {

// The first 16 bytes of a "fmt " chunk body.
struct FormatBlock {
    std::uint16_t wFormatTag;
    std::uint16_t nChannels;
    std::uint32_t nSamplesPerSec;
    std::uint32_t nAvgBytesPerSec;
    std::uint16_t nBlockAlign;
    std::uint16_t wBitsPerSample;
};

// The input as the reader walks it: a seekable file, or, for a stream that
// cannot seek (a pipe), the bytes it delivered, held in memory.
struct InputSource {
    std::FILE* file = nullptr;
    std::uint8_t* bytes = nullptr;  // the whole stream when it cannot seek
    std::int64_t size = 0;
    std::int64_t position = 0;
};

// Reads and reports the whole file. On success the record holds the format,
// `dataSize`, and in `source` the "data" body, left in the open file or held
// in memory. The input is closed on every failure. Returns 0 or -1.
int readWave(const char* name, ConvRecord* record);

// Reads, reports and checks the format block at the input's position.
int readFormatChunk(InputSource* source, FormatBlock* block);

}  // namespace korvane
