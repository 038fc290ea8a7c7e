#include "bitmap/channel_images.h"

#include <cstdint>

#include "bitmap/bitmap.h"
#include "render/drawing.h"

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

// Bytes read from the input at a time when frames are taken from the file.
constexpr std::int64_t kPieceBytes = std::int64_t{256} * 1024;

int makePicture(ConvRecord* record, const Picture& picture, const Drawing& drawing) {
    int status = prepareImage(record);
    if (status == 0) status = drawChannel(record, drawing, picture.channel, picture.colour);
    if (status == 0) status = writeBitmap(picture.name, record);
    record->pixels.reset();
    return status;
}

}  // namespace

int makeChannelImages(ConvRecord* record, Renderer renderer) {
    // Every sample the pictures need is taken, and the input closed, before
    // the first picture is written: the input may carry the name of one.
    Drawing drawing;
    const int taken = gatherDrawing(record, renderer, &record->source, kPieceBytes, &drawing);
    record->source = SampleSource{};
    if (taken != 0) return -1;
    if (record->channels != 2) return makePicture(record, kMono, drawing);
    if (makePicture(record, kLeft, drawing) != 0) return -1;
    return makePicture(record, kRight, drawing);
}

}  // namespace korvane
