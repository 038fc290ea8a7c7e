// fuzz_reader: the WAVE reader alone, on whatever bytes the fuzzer makes.
//
// Each input is read two ways: from a file, which keeps the "data" body for
// the pictures to read, and through a pipe, which the reader walks as it
// reads, holding only the "data" body in memory. After a successful read the first and last byte
// of the body are fetched from the sample source, and the record is
// released.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "conv_record/conv_record.h"
#include "file_io/sample_source.h"
#include "scratch_dir.h"
#include "wave/wave.h"

namespace {

void readOnce(const char* name) {
    korvane::ConvRecord record;
    const int status = korvane::readWave(name, &record);
    if (status != 0 && status != -1) std::abort();
    if (status == 0) {
        if (record.dataSize <= 0 || record.source.size != record.dataSize) std::abort();
        std::uint8_t byte;
        if (korvane::readSamples(&record.source, 0, &byte, 1) != 0) std::abort();
        if (korvane::readSamples(&record.source, record.dataSize - 1, &byte, 1) != 0) std::abort();
    } else if (record.source.file != nullptr || record.source.held.blocks != nullptr) {
        std::abort();  // a failed read hands nothing over
    }
}

// Small enough to sit in a pipe's buffer before the reader starts.
constexpr std::size_t kPipeBytes = 60000;

void readThroughPipe(const std::uint8_t* data, std::size_t size) {
    int ends[2];
    if (pipe(ends) != 0) std::abort();
    if (size > 0 && write(ends[1], data, size) != static_cast<ssize_t>(size)) std::abort();
    close(ends[1]);
    const std::string name = "/dev/fd/" + std::to_string(ends[0]);
    readOnce(name.c_str());
    close(ends[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const korvane::fuzz::ScratchDir dir;
    static const std::string path = (dir.path() / "in.wav").string();
    korvane::fuzz::writeWhole(path.c_str(), data, size);
    readOnce(path.c_str());
    if (size <= kPipeBytes) readThroughPipe(data, size);
    return 0;
}
