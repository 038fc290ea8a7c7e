#include "render/render.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "byte_order/byte_order.h"
#include "console/console.h"
#include "wave/wave.h"

namespace korvane {
namespace {

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// Truncates toward zero into the signed 32-bit range; values beyond it
// saturate rather than overflow.
std::int32_t truncateSaturated(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(kInt32Max)) return kInt32Max;
    if (value <= static_cast<double>(kInt32Min)) return kInt32Min;
    return static_cast<std::int32_t>(value);
}

int frameSizeOf(const ConvRecord* record) {
    return (record->bitsPerSample / 8) * record->channels;
}

// Seconds to a byte offset: rate x seconds in double precision, truncated to
// 32 bits, then rounded down to a whole frame so that every frame starts on
// its first channel.
std::int64_t bytesFor(std::uint32_t bytesPerSec, float seconds, int frameSize) {
    const std::int64_t bytes = truncateSaturated(static_cast<double>(bytesPerSec) * static_cast<double>(seconds));
    if (frameSize <= 0) return bytes;
    std::int64_t rest = bytes % frameSize;
    if (rest < 0) rest += frameSize;
    return bytes - rest;
}

enum class RangeFault { kNone, kLengthTooShort, kNegativeStart, kStartBeyondData };

struct ByteRange {
    RangeFault fault = RangeFault::kNone;
    std::int64_t startByte = 0;
    std::int64_t byteCount = 0;
    bool clamped = false;
};

// The range selection without its texts, so that the frames can be read
// before the first picture is made.
ByteRange computeRange(const ConvRecord* record) {
    const int frameSize = frameSizeOf(record);
    ByteRange range;
    range.startByte = bytesFor(record->bytesPerSec, record->startSec, frameSize);
    range.byteCount = bytesFor(record->bytesPerSec, record->lengthSec, frameSize);
    if (range.byteCount < 0) {
        range.fault = RangeFault::kLengthTooShort;
    } else if (range.startByte < 0) {
        range.fault = RangeFault::kNegativeStart;  // would read before the samples
    } else if (range.startByte > record->dataSize) {
        range.fault = RangeFault::kStartBeyondData;
    } else if (range.startByte + range.byteCount > record->dataSize) {
        // The cut count is left as it falls; the frame count truncates it.
        range.byteCount = record->dataSize - range.startByte;
        range.clamped = true;
    }
    return range;
}

std::int64_t frameCountOf(const ConvRecord* record, const ByteRange& range) {
    const int frameSize = frameSizeOf(record);
    return frameSize > 0 ? range.byteCount / frameSize : 0;
}

// The horizontal step between frames. One frame has no step: it is drawn at
// x = 0 alone.
float xStepFor(std::int32_t width, std::int64_t frames) {
    if (frames < 2) return 0.0f;
    return static_cast<float>(static_cast<double>(width) / static_cast<double>(frames - 1));
}

// Rows per unit of sample value. It is rounded to a float on purpose: that
// rounding decides on which row a sample lands.
float yScaleFor(std::int32_t height, int bitsPerSample) {
    const double range = bitsPerSample == 8 ? 255.0 : 65535.0;
    return static_cast<float>(static_cast<double>(height) / range);
}

// X(i) = ceil(i * xStep) and Y(v) = ceil(v * yScale), in double precision.
std::int32_t scaled(std::int64_t value, float step) {
    return truncateSaturated(std::ceil(static_cast<double>(value) * static_cast<double>(step)));
}

int sampleValue8(const ConvRecord* record, std::int64_t index) { return record->samples[index]; }

int sampleValue16(const ConvRecord* record, std::int64_t index) {
    return static_cast<std::int16_t>(loadLe16(record->samples + 2 * index)) + 32768;
}

// One tracer for both sample widths; only the reading of a sample differs.
int traceChannel(ConvRecord* record, int channel, std::int32_t colour, int bitsPerSample,
                 int (*sampleValue)(const ConvRecord*, std::int64_t)) {
    const int bytesPerSample = bitsPerSample / 8;
    const int frameSize = bytesPerSample * record->channels;
    std::int32_t startByte = 0;
    std::int32_t byteCount = 0;
    if (selectRange(record, &startByte, &byteCount) != 0) return -1;
    const std::int64_t frames = frameSize > 0 ? byteCount / frameSize : 0;
    if (frames == 0) return 0;

    const float xStep = xStepFor(record->width, frames);
    const float yScale = yScaleFor(record->height, bitsPerSample);
    std::int64_t cursor = startByte / bytesPerSample + channel;
    Segment segment{0, scaled(sampleValue(record, cursor), yScale), 0, 0};
    for (std::int64_t i = 0; i < frames; ++i) {
        segment.x1 = scaled(i, xStep);
        segment.y1 = scaled(sampleValue(record, cursor), yScale);
        drawLine(record, &segment, colour);
        segment.x0 = segment.x1;
        segment.y0 = segment.y1;
        cursor += record->channels;
    }
    return 0;
}

void storePixel(ConvRecord* record, std::int64_t x, std::int64_t y, std::int32_t colour) {
    std::uint8_t* p = record->pixels + y * record->rowStride + 3 * x;
    p[0] = static_cast<std::uint8_t>(colour);        // blue
    p[1] = static_cast<std::uint8_t>(colour >> 8);   // green
    p[2] = static_cast<std::uint8_t>(colour >> 16);  // red
}

// The pixels drawLine would store, visiting only the steps along the major
// axis that lie inside the picture. The minor offset at step i is
// i * minor / major rounded half up, which is what the error term of the
// walk produces; it is computed directly for the first visible step.
void drawLineClipped(ConvRecord* record, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                     std::int32_t colour) {
    const std::int64_t width = record->infoHeader.biWidth;
    const std::int64_t height = record->infoHeader.biHeight;
    if (width <= 0 || height <= 0) return;
    const std::int64_t dx = x1 - x0;
    const std::int64_t dy = y1 - y0;
    const bool xMajor = std::abs(dx) > std::abs(dy);
    const std::int64_t major = xMajor ? std::abs(dx) : std::abs(dy);
    const std::int64_t minor = xMajor ? std::abs(dy) : std::abs(dx);
    const std::int64_t majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const std::int64_t minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const std::int64_t majorStart = xMajor ? x0 : y0;
    const std::int64_t minorStart = xMajor ? y0 : x0;
    const std::int64_t majorLimit = xMajor ? width : height;
    const std::int64_t minorLimit = xMajor ? height : width;

    std::int64_t first = 0;
    std::int64_t last = major;
    if (majorStep > 0) {
        first = std::max<std::int64_t>(first, -majorStart);
        last = std::min<std::int64_t>(last, majorLimit - 1 - majorStart);
    } else {
        first = std::max<std::int64_t>(first, majorStart - (majorLimit - 1));
        last = std::min<std::int64_t>(last, majorStart);
    }
    if (first > last) return;

    // The walk's state after `first` steps: offset = floor((2 * first * minor
    // + major) / (2 * major)) and error = -major + 2 * first * minor - 2 *
    // major * offset. The ends are 32-bit coordinates, so first <= major <
    // 2^32 and minor < 2^32: first * minor fits 64 unsigned bits, though its
    // double may not. With first * minor = q * major + r (0 <= r < major),
    // offset = q + (2r >= major) and error = -major + 2r - 2 * major * (2r >= major).
    std::int64_t offset = 0;
    std::int64_t error = 0;
    if (major > 0) {
        const std::uint64_t done = static_cast<std::uint64_t>(first) * static_cast<std::uint64_t>(minor);
        const auto q = static_cast<std::int64_t>(done / static_cast<std::uint64_t>(major));
        const auto r = static_cast<std::int64_t>(done % static_cast<std::uint64_t>(major));
        const bool roundsUp = 2 * r >= major;
        offset = q + (roundsUp ? 1 : 0);
        error = -major + 2 * r - (roundsUp ? 2 * major : 0);
    }
    std::int64_t a = majorStart + majorStep * first;
    std::int64_t b = minorStart + minorStep * offset;
    for (std::int64_t i = first; i <= last; ++i) {
        if (b >= 0 && b < minorLimit) {
            if (xMajor) {
                storePixel(record, a, b, colour);
            } else {
                storePixel(record, b, a, colour);
            }
        }
        a += majorStep;
        error += 2 * minor;
        if (error >= 0) {
            b += minorStep;
            error -= 2 * major;
        }
    }
}

// Rows low..high of one column, clipped to the picture.
void fillColumn(ConvRecord* record, std::int64_t x, std::int64_t low, std::int64_t high, std::int32_t colour) {
    if (x < 0 || x >= record->infoHeader.biWidth) return;
    low = std::max<std::int64_t>(low, 0);
    high = std::min<std::int64_t>(high, std::int64_t{record->infoHeader.biHeight} - 1);
    for (std::int64_t y = low; y <= high; ++y) storePixel(record, x, y, colour);
}

// Per-lane smallest and largest sample over a block of interleaved samples.
// Lanes are a multiple of two wide, so in a two-channel file the even lanes
// see channel 0 and the odd lanes channel 1. The loop has no branch on the
// sample values, which lets the compiler turn it into vector min/max.
constexpr int kLanes = 32;

template <typename T>
struct LaneExtremes {
    T low[kLanes];
    T high[kLanes];
};

template <typename T>
T loadSample(const std::uint8_t* p) {
    if constexpr (sizeof(T) == 1) {
        return *p;
    } else {
        return static_cast<T>(loadLe16(p));
    }
}

template <typename T>
void reduceLanes(const std::uint8_t* p, std::int64_t elements, LaneExtremes<T>* lanes) {
    // Local copies: the compiler can see that stores to them never touch the
    // samples, so it vectorises without a runtime overlap check.
    T low[kLanes];
    T high[kLanes];
    std::copy(std::begin(lanes->low), std::end(lanes->low), low);
    std::copy(std::begin(lanes->high), std::end(lanes->high), high);
    std::int64_t j = 0;
    for (; j + kLanes <= elements; j += kLanes) {
        const std::uint8_t* block = p + j * static_cast<std::int64_t>(sizeof(T));
        for (int l = 0; l < kLanes; ++l) {
            const T v = loadSample<T>(block + l * sizeof(T));
            low[l] = std::min(low[l], v);
            high[l] = std::max(high[l], v);
        }
    }
    for (int l = 0; j < elements; ++j, ++l) {
        const T v = loadSample<T>(p + j * static_cast<std::int64_t>(sizeof(T)));
        low[l] = std::min(low[l], v);
        high[l] = std::max(high[l], v);
    }
    std::copy(low, low + kLanes, lanes->low);
    std::copy(high, high + kLanes, lanes->high);
}

// Sample values as the pictures use them: 8-bit samples as they are, 16-bit
// samples shifted from -32768..32767 to 0..65535.
template <typename T>
std::uint16_t shifted(T v) {
    if constexpr (sizeof(T) == 1) {
        return v;
    } else {
        return static_cast<std::uint16_t>(v + 32768);
    }
}

struct Extremes {
    std::uint16_t low;
    std::uint16_t high;
};

// Smallest and largest sample of each pictured channel over `frames` frames.
template <typename T>
void reduceFrames(const std::uint8_t* p, std::int64_t frames, int channels, int channelCount, Extremes* out) {
    LaneExtremes<T> lanes;
    std::fill(std::begin(lanes.low), std::end(lanes.low), std::numeric_limits<T>::max());
    std::fill(std::begin(lanes.high), std::end(lanes.high), std::numeric_limits<T>::min());
    if (channels <= 2) {
        reduceLanes<T>(p, frames * channels, &lanes);
    } else {
        // Only channel 0 is pictured: visit it frame by frame.
        const std::int64_t frameSize = static_cast<std::int64_t>(sizeof(T)) * channels;
        for (std::int64_t i = 0; i < frames; ++i) {
            const T v = loadSample<T>(p + i * frameSize);
            lanes.low[0] = std::min(lanes.low[0], v);
            lanes.high[0] = std::max(lanes.high[0], v);
        }
    }
    const int stride = channels == 2 ? 2 : 1;
    for (int c = 0; c < channelCount; ++c) {
        T low = std::numeric_limits<T>::max();
        T high = std::numeric_limits<T>::min();
        for (int l = c; l < kLanes; l += stride) {
            low = std::min(low, lanes.low[l]);
            high = std::max(high, lanes.high[l]);
        }
        out[c] = {shifted(low), shifted(high)};
    }
}

// The state of one pass over the frames of the range, fed buffer by buffer.
struct FrameScan {
    std::int64_t frames = 0;
    float xStep = 0.0f;
    int bytesPerSample = 1;
    int channels = 1;
    int frameSize = 1;
    std::int64_t frame = 0;    // index of the next frame fed
    std::int64_t runEnd = 0;   // first frame of the next column
    ColumnSummary current[2]{};
    ChannelColumns* out = nullptr;
};

// The first frame after `frame` whose column lies right of `x`. X(i) never
// decreases with i, so an estimate from x / xStep is corrected by a few
// exact comparisons; this runs once per column, not per frame.
std::int64_t nextColumnStart(const FrameScan* scan, std::int64_t frame, std::int32_t x) {
    if (scan->xStep <= 0.0f) return scan->frames;
    const double estimate = std::floor(static_cast<double>(x) / static_cast<double>(scan->xStep)) + 1.0;
    std::int64_t next = scan->frames;
    if (estimate < static_cast<double>(scan->frames)) {
        next = std::max(frame + 1, static_cast<std::int64_t>(estimate));
    }
    while (next > frame + 1 && scaled(next - 1, scan->xStep) > x) --next;
    while (next < scan->frames && scaled(next, scan->xStep) <= x) ++next;
    return next;
}

std::uint16_t frameSample(const FrameScan* scan, const std::uint8_t* frame, int channel) {
    if (scan->bytesPerSample == 1) return frame[channel];
    return shifted(static_cast<std::int16_t>(loadLe16(frame + 2 * channel)));
}

void feedFrames(FrameScan* scan, const std::uint8_t* p, std::int64_t count) {
    const int channelCount = scan->out->channelCount;
    while (count > 0) {
        if (scan->frame == scan->runEnd) {
            const std::int32_t x = scaled(scan->frame, scan->xStep);
            scan->runEnd = nextColumnStart(scan, scan->frame, x);
            for (int c = 0; c < channelCount; ++c) {
                const std::uint16_t v = frameSample(scan, p, c);
                scan->current[c] = {x, v, v, v, v};
            }
        }
        const std::int64_t take = std::min(count, scan->runEnd - scan->frame);
        Extremes extremes[2];
        if (scan->bytesPerSample == 1) {
            reduceFrames<std::uint8_t>(p, take, scan->channels, channelCount, extremes);
        } else {
            reduceFrames<std::int16_t>(p, take, scan->channels, channelCount, extremes);
        }
        const std::uint8_t* lastFrame = p + (take - 1) * scan->frameSize;
        for (int c = 0; c < channelCount; ++c) {
            ColumnSummary& s = scan->current[c];
            s.low = std::min(s.low, extremes[c].low);
            s.high = std::max(s.high, extremes[c].high);
            s.last = frameSample(scan, lastFrame, c);
        }
        scan->frame += take;
        p += take * scan->frameSize;
        count -= take;
        if (scan->frame == scan->runEnd) {
            for (int c = 0; c < channelCount; ++c) scan->out->columns[c].push_back(scan->current[c]);
        }
    }
}

// Frames read per buffer when the data is streamed from the file.
constexpr std::int64_t kStreamBytes = 256 * 1024;

int scanFrames(ConvRecord* record, std::int64_t startByte, std::int64_t frames, ChannelColumns* gathered) {
    FrameScan scan;
    scan.frames = frames;
    scan.xStep = xStepFor(record->width, frames);
    scan.bytesPerSample = record->bitsPerSample / 8;
    scan.channels = record->channels;
    scan.frameSize = frameSizeOf(record);
    scan.out = gathered;
    if (record->samples != nullptr) {
        feedFrames(&scan, record->samples + startByte, frames);
        return 0;
    }
    const std::int64_t perBuffer = std::max<std::int64_t>(1, kStreamBytes / scan.frameSize);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(perBuffer * scan.frameSize));
    for (std::int64_t done = 0; done < frames;) {
        const std::int64_t count = std::min(perBuffer, frames - done);
        if (readDataBytes(record, startByte + done * scan.frameSize, buffer.data(),
                          static_cast<std::size_t>(count * scan.frameSize)) != 0) {
            return -1;
        }
        feedFrames(&scan, buffer.data(), count);
        done += count;
    }
    return 0;
}

}  // namespace

int selectRange(ConvRecord* record, std::int32_t* startByte, std::int32_t* byteCount) {
    const ByteRange range = computeRange(record);
    switch (range.fault) {
        case RangeFault::kLengthTooShort:
            sayErr(text::kLengthTooShort);
            return -1;
        case RangeFault::kNegativeStart:
            sayErr(text::kNegativeStart);
            return -1;
        case RangeFault::kStartBeyondData:
            sayErr(text::kStartBeyondData);
            return -1;
        case RangeFault::kNone:
            break;
    }
    if (range.clamped) {
        sayErr(text::kEndBeyondData);
        sayErr(text::kLengthAdjusted);
        sayErr(text::kAdjustedSeconds,
               static_cast<double>(range.byteCount) / static_cast<double>(record->bytesPerSec));
    }
    *startByte = static_cast<std::int32_t>(range.startByte);
    *byteCount = static_cast<std::int32_t>(range.byteCount);
    return 0;
}

int traceChannel8(ConvRecord* record, int channel, std::int32_t colour) {
    return traceChannel(record, channel, colour, 8, sampleValue8);
}

int traceChannel16(ConvRecord* record, int channel, std::int32_t colour) {
    return traceChannel(record, channel, colour, 16, sampleValue16);
}

int putPixel(ConvRecord* record, std::int32_t x, std::int32_t y, std::int32_t colour) {
    if (x < 0 || x > record->infoHeader.biWidth - 1) return -1;
    if (y < 0 || y > record->infoHeader.biHeight - 1) return -1;
    storePixel(record, x, y, colour);
    return 0;
}

void drawLine(ConvRecord* record, const Segment* segment, std::int32_t colour) {
    // 64-bit arithmetic: the error term grows by twice a length, which can
    // exceed 32 bits for coordinates far outside the picture.
    std::int64_t x = segment->x0;
    std::int64_t y = segment->y0;
    const std::int64_t dx = std::int64_t{segment->x1} - segment->x0;
    const std::int64_t dy = std::int64_t{segment->y1} - segment->y0;
    const std::int64_t sx = dx < 0 ? -1 : 1;
    const std::int64_t sy = dy < 0 ? -1 : 1;
    const std::int64_t adx = std::abs(dx);
    const std::int64_t ady = std::abs(dy);
    auto plot = [&] {
        if (x >= kInt32Min && x <= kInt32Max && y >= kInt32Min && y <= kInt32Max) {
            putPixel(record, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), colour);
        }
    };
    if (adx > ady) {
        std::int64_t err = -adx;
        for (std::int64_t i = 0; i <= adx; ++i) {
            plot();
            x += sx;
            err += 2 * ady;
            if (err >= 0) {
                y += sy;
                err -= 2 * adx;
            }
        }
    } else {
        std::int64_t err = -ady;
        for (std::int64_t i = 0; i <= ady; ++i) {
            plot();
            y += sy;
            err += 2 * adx;
            if (err >= 0) {
                x += sx;
                err -= 2 * ady;
            }
        }
    }
}

int gatherColumns(ConvRecord* record, ChannelColumns* gathered) {
    gathered->channelCount = record->channels == 2 ? 2 : 1;
    gathered->columns[0].clear();
    gathered->columns[1].clear();
    int status = 0;
    const ByteRange range = computeRange(record);
    // Nothing is read for a range that will be rejected or a picture that
    // has no pixels to draw into.
    if (range.fault == RangeFault::kNone && record->width > 0 && record->height > 0) {
        const std::int64_t frames = frameCountOf(record, range);
        if (frames > 0) status = scanFrames(record, range.startByte, frames, gathered);
    }
    if (record->input != nullptr) {
        std::fclose(record->input);
        record->input = nullptr;
    }
    return status;
}

int traceColumns(ConvRecord* record, const std::vector<ColumnSummary>& columns, std::int32_t colour) {
    std::int32_t startByte = 0;
    std::int32_t byteCount = 0;
    if (selectRange(record, &startByte, &byteCount) != 0) return -1;
    const float yScale = yScaleFor(record->height, record->bitsPerSample);
    std::int64_t previousX = 0;
    std::int64_t previousY = 0;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const ColumnSummary& column = columns[k];
        // The segment that crosses into this column from the previous one is
        // drawn exactly; within the column the segments between its frames
        // are vertical and together cover the rows from its lowest to its
        // highest sample. The first frame's one-point segment lies in there.
        if (k > 0) drawLineClipped(record, previousX, previousY, column.x, scaled(column.first, yScale), colour);
        fillColumn(record, column.x, scaled(column.low, yScale), scaled(column.high, yScale), colour);
        previousX = column.x;
        previousY = scaled(column.last, yScale);
    }
    return 0;
}

}  // namespace korvane
