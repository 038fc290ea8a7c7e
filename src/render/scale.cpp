/*
 * Both factors are computed in double and narrowed to float only at the end.
 */
#include "render/scale.h"

namespace korvane {

float xStepFor(std::int32_t width, std::int64_t frames) {
    // Without this, one frame would divide by zero.
    if (frames < 2) return 0.0f;
    return static_cast<float>(static_cast<double>(width) / static_cast<double>(frames - 1));
}

float yScaleFor(std::int32_t height, int bytesPerSample) {
    const double levels = bytesPerSample == 1 ? 255.0 : 65535.0;
    return static_cast<float>(static_cast<double>(height) / levels);
}

}  // namespace korvane
