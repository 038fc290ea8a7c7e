// How the frames of the "data" body are laid out, and what each sample is
// worth to a picture. Both renderers read samples only through this.
#pragma once

#include <cstddef>
#include <cstdint>

#include "byte_order/byte_order.h"
#include "conv_record/conv_record.h"

namespace korvane {

// Frames interleave one sample of every channel, in channel order.
struct SampleLayout {
    int bytesPerSample;  // 1 or 2
    int channels;
    int frameSize;       // bytes per frame
};

inline SampleLayout sampleLayout(int bytesPerSample, int channels) {
    return {bytesPerSample, channels, bytesPerSample * channels};
}

// The layout of the samples the reader found.
inline SampleLayout sampleLayoutOf(const ConvRecord* record) {
    return sampleLayout(record->bitsPerSample / 8, record->channels);
}

// A sample as stored: an unsigned byte, or a signed 16-bit little-endian
// number.
template <typename Stored>
Stored loadStored(const std::uint8_t* p) {
    if constexpr (sizeof(Stored) == 1) {
        return *p;
    } else {
        return static_cast<Stored>(loadLe16(p));
    }
}

// A sample's level, the number its row is scaled from: 0 to 255 for 8-bit
// samples, 0 to 65535 for 16-bit ones, which are shifted up by 32768 so that
// the lowest value lies on the bottom row.
template <typename Stored>
std::uint16_t levelOf(Stored stored) {
    if constexpr (sizeof(Stored) == 1) {
        return stored;
    } else {
        return static_cast<std::uint16_t>(stored + 32768);
    }
}

// The level of `channel` in frame `frame`, counted from `frames`.
inline std::uint16_t levelAt(const SampleLayout& layout, const std::uint8_t* frames, std::int64_t frame,
                             int channel) {
    const std::uint8_t* p = frames + frame * layout.frameSize + static_cast<std::ptrdiff_t>(channel) * layout.bytesPerSample;
    return layout.bytesPerSample == 1 ? levelOf(loadStored<std::uint8_t>(p)) : levelOf(loadStored<std::int16_t>(p));
}

}  // namespace korvane
