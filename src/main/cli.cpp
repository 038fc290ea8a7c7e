#include "main/cli.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/channel_images.h"
#include "console/console.h"
#include "conv_record/conv_record.h"
#include "wave/wave.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace korvane {
namespace {

// Start and length are stored as floats; a value a float cannot hold, and
// not-a-number, cannot give a range.
bool secondsValid(double seconds) {
    return !std::isnan(seconds) && std::fabs(seconds) <= static_cast<double>(std::numeric_limits<float>::max());
}

// Converts the arguments into the record, as the C library reads numbers:
// text that is not a number counts as 0. Width and height are read in 64
// bits on every system, so that a size beyond 32 bits is refused everywhere.
// Prints the usage or the rejection text and returns -1 when they cannot
// give a conversion; nothing has been opened then.
int takeArguments(int argc, char* argv[], ConvRecord* record) {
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
    if (!pictureSizeFits(width, height)) {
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
    return 0;
}

int runConversion(int argc, char* argv[], Renderer renderer, ConvRecord* record) {
    if (takeArguments(argc, argv, record) != 0) return -1;
    if (readWave(argv[1], record) != 0) return -1;
    if (makeChannelImages(record, renderer) != 0) return -1;
    sayOut(text::kConverted, shownName(argv[1]));
    return 0;
}

// Every buffer an input sizes is taken with a checked allocation that fails
// with the memory text. What remains are a few small strings (names, and on
// Windows the command line); should even one of them not be had, the run
// ends as any other that runs out of memory, not with an exception.
int runGuarded(int argc, char* argv[], Renderer renderer) {
#if defined(__cpp_exceptions)
    try {
#endif
        ConvRecord record;
        return runConversion(argc, argv, renderer, &record);
#if defined(__cpp_exceptions)
    } catch (const std::bad_alloc&) {
        sayErr(text::kNoMemory);
        return -1;
    }
#endif
}

}  // namespace

void printUsage() { sayErr(text::kUsage); }

int runCommand(int argc, char* argv[], Renderer renderer) {
    prepareConsole();
    const int status = runGuarded(argc, argv, renderer);
    std::fflush(stdout);
    return status;
}

#ifdef _WIN32
int runWideCommand(int argc, wchar_t* argv[], Renderer renderer) {
    try {
        std::vector<std::string> arguments;
        for (int i = 0; i < argc; ++i) {
            const int size = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
            std::string utf8(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
            if (size > 0) WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, utf8.data(), size, nullptr, nullptr);
            utf8.resize(utf8.size() - 1);  // the terminating zero
            arguments.push_back(utf8);
        }
        std::vector<char*> pointers;
        for (std::string& a : arguments) pointers.push_back(a.data());
        pointers.push_back(nullptr);
        return runCommand(argc, pointers.data(), renderer);  // guards its own run
    } catch (const std::bad_alloc&) {
        prepareConsole();
        sayErr(text::kNoMemory);
        return -1;
    }
}
#endif

}  // namespace korvane
