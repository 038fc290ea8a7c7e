#include "file_io/sample_source.h"

#include <algorithm>
#include <cstring>

#include "console/console.h"

namespace korvane {
namespace {

void copyHeld(const HeldBody& held, std::int64_t at, std::uint8_t* out, std::size_t count) {
    while (count > 0) {
        const std::int64_t block = at / held.blockBytes;
        const std::int64_t within = at % held.blockBytes;
        const std::size_t take = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(count), held.blockBytes - within));
        std::memcpy(out, held.blocks[static_cast<std::size_t>(block)].get() + within, take);
        out += take;
        at += static_cast<std::int64_t>(take);
        count -= take;
    }
}

}  // namespace

int readSamples(SampleSource* source, std::int64_t at, std::uint8_t* out, std::size_t count) {
    const bool inside = at >= 0 && at <= source->size && count <= static_cast<std::uint64_t>(source->size - at);
    if (inside && source->held.blocks != nullptr) {
        copyHeld(source->held, at, out, count);
        return 0;
    }
    // Frames are mostly read in order: the file is only moved when it does
    // not already stand where the read starts. A file can also have shrunk
    // since the reader measured it.
    std::FILE* file = source->file.get();
    const bool inPlace = source->nextRead == at;
    source->nextRead = -1;
    if (!inside || file == nullptr || (!inPlace && seekTo(file, source->offset + at) != 0) ||
        std::fread(out, 1, count, file) != count) {
        sayErr(text::kReadFailed);
        return -1;
    }
    source->nextRead = at + static_cast<std::int64_t>(count);
    return 0;
}

}  // namespace korvane
