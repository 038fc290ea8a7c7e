#include "render/scale.h"

#include <cmath>
#include <limits>

namespace korvane {

std::int32_t truncateSaturated(double value) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(kMax)) return kMax;
    if (value <= static_cast<double>(kMin)) return kMin;
    return static_cast<std::int32_t>(value);
}

float xStepFor(std::int32_t width, std::int64_t frames) {
    if (frames < 2) return 0.0f;
    return static_cast<float>(static_cast<double>(width) / static_cast<double>(frames - 1));
}

float yScaleFor(std::int32_t height, int bytesPerSample) {
    const double levels = bytesPerSample == 1 ? 255.0 : 65535.0;
    return static_cast<float>(static_cast<double>(height) / levels);
}

std::int32_t scaled(std::int64_t value, float step) {
    return truncateSaturated(std::ceil(static_cast<double>(value) * static_cast<double>(step)));
}

}  // namespace korvane
