#include "main/cli.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "bitmap/bitmap.h"
#include "console/console.h"
#include "conv_record/conv_record.h"
#include "wave/wave.h"

namespace korvane {
namespace {

// A picture must fit the 32-bit sizes of its file header: its pixel array
// and headers together at most 2^31 - 1 bytes.
bool pictureSizeValid(long long width, long long height) {
    constexpr long long kMax = std::numeric_limits<std::int32_t>::max();
    if (width < 0 || height < 0 || width > kMax || height > kMax) return false;
    return height == 0 || rowStrideFor(width) <= (kMax - kPixelOffset) / height;
}

// Start and length are stored as floats; a value a float cannot hold, and
// not-a-number, cannot give a range.
bool secondsValid(double seconds) {
    return !std::isnan(seconds) && std::fabs(seconds) <= static_cast<double>(std::numeric_limits<float>::max());
}

int convert(int argc, char* argv[], ConvRecord* record) {
    long long width = 800;
    long long height = 200;
    if (argc == 6) {
        width = std::strtoll(argv[4], nullptr, 10);
        height = std::strtoll(argv[5], nullptr, 10);
    } else if (argc != 4) {
        printUsage();
        return -1;
    }
    const double startSec = std::strtod(argv[2], nullptr);
    const double lengthSec = std::strtod(argv[3], nullptr);
    if (!pictureSizeValid(width, height)) {
        sayErr(text::kBadPictureSize);
        return -1;
    }
    if (!secondsValid(startSec) || !secondsValid(lengthSec)) {
        sayErr(text::kBadStartOrLength);
        return -1;
    }
    record->width = static_cast<std::int32_t>(width);
    record->height = static_cast<std::int32_t>(height);
    record->startSec = static_cast<float>(startSec);
    record->lengthSec = static_cast<float>(lengthSec);

    if (readWave(argv[1], record) != 0) return -1;
    if (makeChannelImages(record) != 0) return -1;
    sayOut(text::kConverted, argv[1]);
    return 0;
}

}  // namespace

void printUsage() { sayErr(text::kUsage); }

int runCommand(int argc, char* argv[], bool referenceRenderer) {
    prepareConsole();
    ConvRecord record;
    record.referenceRenderer = referenceRenderer;
    const int status = convert(argc, argv, &record);
    releaseRecord(&record);
    std::fflush(stdout);
    return status;
}

}  // namespace korvane
