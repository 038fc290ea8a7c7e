// The WAVE file reader: walks the RIFF chunks of the input from the first to
// the last, reports them, checks the format and finds the sample data.
#pragma once

#include <cstddef>
#include <cstdint>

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

// The input as the reader walks it: a seekable file, or, for a pipe, the
// bytes it delivered, held in memory.
struct InputSource {
    std::FILE* file = nullptr;
    std::uint8_t* bytes = nullptr;  // the whole stream when it cannot seek
    std::int64_t size = 0;
    std::int64_t position = 0;
};

// Reads and reports the whole file. On success the record holds the format,
// `dataSize` and `dataOffset`, and either `samples` (the whole "data" body,
// when the input is a pipe or the record asks for it) or `input`, the file
// left open for readDataBytes. Returns 0 or -1.
int readWave(const char* name, ConvRecord* record);

// Reads, reports and checks the format block at the source's position.
int readFormatChunk(InputSource* source, FormatBlock* block);

// Copies `count` bytes of the "data" body, starting `offset` bytes into it,
// from wherever the reader left them. Returns 0, or -1 after the
// reading-failed text when the file no longer holds them.
int readDataBytes(ConvRecord* record, std::int64_t offset, std::uint8_t* out, std::size_t count);

}  // namespace korvane
