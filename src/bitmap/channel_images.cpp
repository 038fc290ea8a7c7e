#include "bitmap/channel_images.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "bitmap/bitmap.h"
#include "console/console.h"
#include "render/columns.h"
#include "render/range.h"
#include "render/samples.h"
#include "render/trace.h"
#include "file_io/sample_source.h"

namespace korvane {
namespace {

struct Picture {
    const char* name;
    int channel;
    std::int32_t colour;
};

constexpr Picture kMono{"monoWave.bmp", 0, 0x000000};
constexpr Picture kLeft{"leftWave.bmp", 0, 0xFF0000};
constexpr Picture kRight{"rightWave.bmp", 1, 0x0000FF};

// Bytes read from the input at a time when frames are streamed from the file.
constexpr std::int64_t kStreamBufferBytes = std::int64_t{256} * 1024;

// Feeds the frames of the range to the scan, a buffer at a time.
int scanFrames(SampleSource* source, std::int64_t startByte, ColumnScan* scan) {
    const std::int64_t frameSize = scan->layout.frameSize;
    const std::int64_t perBuffer = std::max<std::int64_t>(1, kStreamBufferBytes / frameSize);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(perBuffer * frameSize));
    for (std::int64_t done = 0; done < scan->frames;) {
        const std::int64_t count = std::min(perBuffer, scan->frames - done);
        if (readSamples(source, startByte + done * frameSize, buffer.data(),
                        static_cast<std::size_t>(count * frameSize)) != 0) {
            return -1;
        }
        feedColumnScan(scan, buffer.data(), count);
        done += count;
    }
    return 0;
}

// What the pictures are drawn from. For the column renderer: the range,
// decided once for every picture, and the columns gathered over it.
struct Drawing {
    Renderer renderer = Renderer::kColumns;
    ByteRange range;
    ColumnScan scan;
};

// The column renderer's samples: the columns of every pictured channel,
// gathered in one pass over the range. Nothing is read for a range that will
// be rejected (its texts come when the picture is drawn) or for a picture
// without pixels.
int gatherColumns(ConvRecord* record, const ByteRange& range, ColumnScan* scan) {
    const bool drawable = range.fault == RangeFault::kNone && record->width > 0 && record->height > 0;
    const std::int64_t frames = drawable ? frameCountOf(record, range) : 0;
    beginColumnScan(scan, sampleLayoutOf(record), frames, record->width, record->channels == 2 ? 2 : 1);
    return frames == 0 ? 0 : scanFrames(&record->source, range.startByte, scan);
}

// The reference tracer's samples: the whole "data" body in memory.
int holdWholeBody(ConvRecord* record) {
    const auto size = static_cast<std::size_t>(record->source.size);
    record->samples = static_cast<std::uint8_t*>(std::malloc(size));
    if (record->samples == nullptr) {
        sayErr(text::kNoMemory);
        return -1;
    }
    return readSamples(&record->source, 0, record->samples, size);
}

// Draws a picture's channel into the prepared picture, after the range's
// texts: the column renderer is handed the decided range, whose texts are
// printed here before each picture; the reference tracer selects the range
// itself, printing the same texts. Returns -1, with nothing drawn, when the
// range is rejected.
int drawChannel(ConvRecord* record, const Picture& picture, const Drawing& drawing) {
    if (drawing.renderer == Renderer::kColumns) {
        if (reportRange(record, drawing.range) != 0) return -1;
        traceColumns(record, drawing.scan.columns[picture.channel], picture.colour);
        return 0;
    }
    return record->bitsPerSample == 8 ? traceChannel8(record, picture.channel, picture.colour)
                                      : traceChannel16(record, picture.channel, picture.colour);
}

int makePicture(ConvRecord* record, const Picture& picture, const Drawing& drawing) {
    int status = prepareImage(record);
    if (status == 0) status = drawChannel(record, picture, drawing);
    if (status == 0) status = writeBitmap(picture.name, record);
    std::free(record->pixels);
    record->pixels = nullptr;
    return status;
}

}  // namespace

int makeChannelImages(ConvRecord* record, Renderer renderer) {
    // Every sample the pictures need is taken, and the input closed, before
    // the first picture is written: the input may carry the name of one.
    Drawing drawing;
    drawing.renderer = renderer;
    int taken = 0;
    if (renderer == Renderer::kColumns) {
        drawing.range = computeRange(record);
        taken = gatherColumns(record, drawing.range, &drawing.scan);
    } else {
        taken = holdWholeBody(record);
    }
    releaseSource(&record->source);
    if (taken != 0) return -1;
    if (record->channels != 2) return makePicture(record, kMono, drawing);
    if (makePicture(record, kLeft, drawing) != 0) return -1;
    return makePicture(record, kRight, drawing);
}

}  // namespace korvane
