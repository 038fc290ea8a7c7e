#include "file_io/input_source.h"

#include <algorithm>
#include <new>

#include "console/console.h"

namespace korvane {
namespace {

// Bytes read at a time when a stream is read past a chunk the walk does not
// use.
constexpr std::size_t kSkipBytes = std::size_t{16} * 1024;

std::size_t recentIndex(std::int64_t position) { return static_cast<std::uint64_t>(position) % kLookBackBytes; }

// Notes the last of `count` bytes a stream has just delivered.
void keepRecent(InputSource* input, const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = count > kLookBackBytes ? count - kLookBackBytes : 0; i < count; ++i) {
        input->recent[recentIndex(input->streamed + static_cast<std::int64_t>(i))] = bytes[i];
    }
    input->streamed += static_cast<std::int64_t>(count);
}

// Reads and drops up to `count` bytes of a stream; fewer at its end.
void skipStream(InputSource* input, std::int64_t count) {
    std::uint8_t scrap[kSkipBytes];
    while (count > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count, kSkipBytes));
        const std::size_t got = readBytes(input, scrap, want);
        if (got < want) return;
        count -= static_cast<std::int64_t>(got);
    }
}

// Reads exactly `count` bytes; false when the input ends first.
bool readWhole(InputSource* input, std::uint8_t* out, std::size_t count) {
    while (count > 0) {
        const std::size_t got = readBytes(input, out, count);
        if (got == 0) return false;
        out += got;
        count -= got;
    }
    return true;
}

}  // namespace

int openInput(const char* name, InputSource* input) {
    *input = InputSource{};
    input->file = openForReading(name);
    if (input->file == nullptr) return -1;
    input->size = measureSize(input->file.get());  // -1 for a stream that cannot seek
    return 0;
}

bool isStream(const InputSource* input) { return input->size < 0; }

std::size_t readBytes(InputSource* input, std::uint8_t* out, std::size_t count) {
    std::size_t got = 0;
    for (; isStream(input) && got < count && input->position < input->streamed; ++got) {
        out[got] = input->recent[recentIndex(input->position++)];
    }
    const std::size_t fresh = got < count ? std::fread(out + got, 1, count - got, input->file.get()) : 0;
    if (isStream(input)) keepRecent(input, out + got, fresh);
    input->position += static_cast<std::int64_t>(fresh);
    return got + fresh;
}

void moveTo(InputSource* input, std::int64_t position) {
    if (isStream(input)) {
        if (position < input->streamed - static_cast<std::int64_t>(kLookBackBytes)) {
            internalFault("the chunk walk stepped back further than a stream keeps");
        }
        if (position <= input->streamed) {
            input->position = position;
        } else {
            input->position = input->streamed;
            skipStream(input, position - input->streamed);
        }
        return;
    }
    input->position = position;
    if (seekTo(input->file.get(), position) != 0) {
        input->position = input->size;  // nothing more will be read
        seekTo(input->file.get(), input->size);
    }
}

int holdBody(InputSource* input, std::int64_t size, HeldBody* body, std::int64_t blockBytes) {
    const std::int64_t blockCount = (size + blockBytes - 1) / blockBytes;
    HeldBody held;
    held.blockBytes = blockBytes;
    held.blocks.reset(new (std::nothrow) HeapArray<std::uint8_t>[static_cast<std::size_t>(blockCount)]);
    if (held.blocks == nullptr) {
        sayErr(text::kNoMemory);
        return -1;
    }
    for (std::int64_t k = 0; k < blockCount; ++k) {
        const std::int64_t length = std::min(blockBytes, size - k * blockBytes);
        HeapArray<std::uint8_t>& block = held.blocks[static_cast<std::size_t>(k)];
        // A block is taken only once the stream has its first byte, so that
        // a stream that ends early is reported as such, not as want of memory.
        std::uint8_t first = 0;
        if (!readWhole(input, &first, 1)) {
            sayErr(text::kReadFailed);
            return -1;
        }
        block = allocateBytes(length);
        if (block == nullptr) {
            sayErr(text::kNoMemory);
            return -1;
        }
        block[0] = first;
        if (!readWhole(input, block.get() + 1, static_cast<std::size_t>(length - 1))) {
            sayErr(text::kReadFailed);
            return -1;
        }
    }
    held.size = size;
    *body = std::move(held);
    return 0;
}

}  // namespace korvane
