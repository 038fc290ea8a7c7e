#include "render/trace.h"

#include "render/range.h"
#include "render/raster.h"
#include "render/scale.h"

namespace korvane {
namespace {

// One segment per frame. The first pass draws the one-point segment at
// x = 0; each later one joins the previous frame's vertex to the current
// one. The last vertex lies past the right edge and is not drawn.
void traceSegments(ConvRecord* record, const SampleLayout& layout, const std::uint8_t* frames, std::int64_t count,
                   int channel, std::int32_t colour) {
    if (count == 0) return;  // nothing is drawn and no sample is read
    const float xStep = xStepFor(record->width, count);
    const float yScale = yScaleFor(record->height, layout.bytesPerSample);
    Segment segment{0, scaled(levelAt(layout, frames, 0, channel), yScale), 0, 0};
    for (std::int64_t i = 0; i < count; ++i) {
        segment.x1 = scaled(i, xStep);
        segment.y1 = scaled(levelAt(layout, frames, i, channel), yScale);
        drawLine(record, &segment, colour);
        segment.x0 = segment.x1;
        segment.y0 = segment.y1;
    }
}

// One tracer for both sample widths; only the layout of a sample differs.
int traceChannel(ConvRecord* record, int channel, std::int32_t colour, int bytesPerSample) {
    const SampleLayout layout = sampleLayout(bytesPerSample, record->channels);
    std::int32_t startByte = 0;
    std::int32_t byteCount = 0;
    if (selectRange(record, &startByte, &byteCount) != 0) return -1;
    const std::int64_t frames = layout.frameSize > 0 ? byteCount / layout.frameSize : 0;
    traceSegments(record, layout, record->samples.get() + startByte, frames, channel, colour);
    return 0;
}

}  // namespace

int traceChannel8(ConvRecord* record, int channel, std::int32_t colour) {
    return traceChannel(record, channel, colour, 1);
}

int traceChannel16(ConvRecord* record, int channel, std::int32_t colour) {
    return traceChannel(record, channel, colour, 2);
}

void traceFrames(ConvRecord* record, const SampleLayout& layout, const std::uint8_t* frames, std::int64_t count,
                 int channel, std::int32_t colour) {
    traceSegments(record, layout, frames, count, channel, colour);
}

}  // namespace korvane
