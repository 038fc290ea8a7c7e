// Writes the benchmark's input files: a plain 44-byte-header PCM WAVE file
// of a tone plus white noise, in big blocks so that an hour of CD-quality
// stereo takes a second or two.
//
//   make_wave OUT SECONDS CHANNELS BITS [RATE]
//
// BITS is 8 or 16, RATE defaults to 44100. The noise is a fixed xorshift
// sequence, so the same arguments always give the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

int fail(const char* what) {
    std::perror(what);
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 5 || argc > 6) {
        std::fprintf(stderr, "usage: make_wave OUT SECONDS CHANNELS BITS [RATE]\n");
        return 2;
    }
    const char* out = argv[1];
    const double seconds = std::atof(argv[2]);
    const int channels = std::atoi(argv[3]);
    const int bits = std::atoi(argv[4]);
    const std::uint32_t rate = argc == 6 ? static_cast<std::uint32_t>(std::atol(argv[5])) : 44100;
    // `!(seconds > 0)` also turns down not-a-number.
    if (!(seconds > 0) || channels < 1 || channels > 8 || (bits != 8 && bits != 16) || rate == 0) {
        std::fprintf(stderr, "make_wave: bad arguments\n");
        return 2;
    }
    const int bytesPerSample = bits / 8;
    const std::uint32_t frameSize = static_cast<std::uint32_t>(bytesPerSample * channels);
    // The length is checked before it is rounded to whole frames, so that
    // the rounding never sees a value beyond its range (infinity included).
    constexpr std::uint64_t kMaxData = 0xFFFFFFFFull - 36;
    if (!(seconds * rate <= static_cast<double>(kMaxData) / frameSize)) {
        std::fprintf(stderr, "make_wave: too long for a WAVE file\n");
        return 2;
    }
    const std::uint64_t frames = static_cast<std::uint64_t>(std::llround(seconds * rate));
    const std::uint64_t dataSize = frames * frameSize;
    if (dataSize > kMaxData) {  // rounded up past the limit
        std::fprintf(stderr, "make_wave: too long for a WAVE file\n");
        return 2;
    }

    std::uint8_t header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    put32(header + 4, static_cast<std::uint32_t>(36 + dataSize));
    put32(header + 16, 16);
    put16(header + 20, 1);  // PCM
    put16(header + 22, static_cast<std::uint32_t>(channels));
    put32(header + 24, rate);
    put32(header + 28, rate * frameSize);
    put16(header + 32, frameSize);
    put16(header + 34, static_cast<std::uint32_t>(bits));
    header[36] = 'd';
    header[37] = 'a';
    header[38] = 't';
    header[39] = 'a';
    put32(header + 40, static_cast<std::uint32_t>(dataSize));

    // One tone per channel with a whole number of frames per period
    // (441 Hz, 225 Hz, ... at 44.1 kHz), looked up from a table.
    std::vector<std::vector<double>> tone(static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        const std::uint32_t period = 100u + 96u * static_cast<std::uint32_t>(c);
        auto& t = tone[static_cast<std::size_t>(c)];
        t.resize(period);
        for (std::uint32_t i = 0; i < period; ++i) t[i] = 0.5 * std::sin(2.0 * kPi * i / period);
    }

    std::FILE* f = std::fopen(out, "wb");
    if (f == nullptr) return fail(out);
    if (std::fwrite(header, 1, sizeof header, f) != sizeof header) return fail(out);

    constexpr std::uint64_t kBlockFrames = 1 << 16;
    std::vector<std::uint8_t> block(kBlockFrames * frameSize);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    std::vector<std::uint32_t> phase(static_cast<std::size_t>(channels), 0);
    for (std::uint64_t done = 0; done < frames;) {
        const std::uint64_t count = std::min<std::uint64_t>(kBlockFrames, frames - done);
        std::uint8_t* p = block.data();
        for (std::uint64_t i = 0; i < count; ++i) {
            for (int c = 0; c < channels; ++c) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                const double noise = (static_cast<double>(state >> 11) * 0x1p-53 - 0.5) * 0.5;  // +-0.25
                auto& t = tone[static_cast<std::size_t>(c)];
                std::uint32_t& ph = phase[static_cast<std::size_t>(c)];
                const double v = t[ph] + noise;  // within +-0.75
                if (++ph == t.size()) ph = 0;
                if (bytesPerSample == 1) {
                    *p++ = static_cast<std::uint8_t>(std::lround(128.0 + 127.0 * v));
                } else {
                    const auto s = static_cast<std::int16_t>(std::lround(32767.0 * v));
                    put16(p, static_cast<std::uint16_t>(s));
                    p += 2;
                }
            }
        }
        if (std::fwrite(block.data(), 1, count * frameSize, f) != count * frameSize) return fail(out);
        done += count;
    }
    if (std::fclose(f) != 0) return fail(out);
    return 0;
}
