/*
 * Frees both buffers, nulling each pointer so neither is freed twice, then releases the source.
 */
#include "conv_record/conv_record.h"

#include <cstdlib>

namespace korvane {

void releaseRecord(ConvRecord* record) {
    std::free(record->samples);
    record->samples = nullptr;
    std::free(record->pixels);
    record->pixels = nullptr;
    releaseSource(&record->source);
}

}  // namespace korvane
