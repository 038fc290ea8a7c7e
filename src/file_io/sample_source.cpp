#include "file_io/sample_source.h"

#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "file_io/file_io.h"

namespace korvane {

int readSamples(SampleSource* source, std::int64_t at, std::uint8_t* out, std::size_t count) {
    const bool inside = at >= 0 && at <= source->size && count <= static_cast<std::uint64_t>(source->size - at);
    if (inside && source->held != nullptr) {
        std::memcpy(out, source->held + source->offset + at, count);
        return 0;
    }
    // Frames are mostly read in order: the file is only moved when it does
    // not already stand where the read starts. A file can also have shrunk
    // since the reader measured it.
    const bool inPlace = source->nextRead == at;
    source->nextRead = -1;
    if (!inside || source->file == nullptr || (!inPlace && seekTo(source->file, source->offset + at) != 0) ||
        std::fread(out, 1, count, source->file) != count) {
        sayErr(text::kReadFailed);
        return -1;
    }
    source->nextRead = at + static_cast<std::int64_t>(count);
    return 0;
}

void releaseSource(SampleSource* source) {
    if (source->file != nullptr) std::fclose(source->file);
    std::free(source->held);
    *source = SampleSource{};
}

}  // namespace korvane
