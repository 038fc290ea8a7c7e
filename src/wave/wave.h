// The WAVE file reader: walks the RIFF chunks of the input from the first to
// the last, reports them, checks the format, and hands over the "data" body
// as a sample source.
#pragma once

#include "conv_record/conv_record.h"

namespace korvane {

// Reads and reports the whole file. On success the record holds the format,
// `dataSize`, and in `source` the "data" body: left in the open file, or, for
// a stream that cannot seek (a pipe), held in memory. The input is closed on
// every failure. Returns 0 or -1.
int readWave(const char* name, ConvRecord* record);

}  // namespace korvane
