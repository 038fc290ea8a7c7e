/*
 * Assembles WAVE files in memory as little-endian bytes and moves whole files to and from disk. A
 * WaveBuilder appends marks, chunks and raw bytes in call order and checks only the length of a
 * chunk's identifier, so malformed files can be built too. The RIFF size is left at zero until
 * bytes() fills it in on a copy.
 */
#include "support/wave_builder.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace korvane::testing {

void appendLe16(Bytes* out, std::uint16_t v) {
    out->push_back(static_cast<std::uint8_t>(v));
    out->push_back(static_cast<std::uint8_t>(v >> 8));
}

void appendLe32(Bytes* out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint32_t le32At(const Bytes& b, std::size_t at) {
    std::uint32_t v = 0;
    // Starts at the highest byte, so 01 02 00 00 gives 0x0201, or 513; at() throws when the field
    // runs past the end.
    for (int k = 3; k >= 0; --k) v = v << 8 | b.at(at + static_cast<std::size_t>(k));
    return v;
}

Bytes formatBlock(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint32_t bytesPerSec,
                  std::uint16_t blockAlign, std::uint16_t bits) {
    Bytes b;
    appendLe16(&b, tag);
    appendLe16(&b, channels);
    appendLe32(&b, rate);
    appendLe32(&b, bytesPerSec);
    appendLe16(&b, blockAlign);
    appendLe16(&b, bits);
    return b;
}

Bytes pcmFormat(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    // For two channels of 16 bits this is 2 * 16 / 8 = 4 bytes a frame, and at a rate of 44100 the
    // next line gives 176400 bytes a second.
    const auto align = static_cast<std::uint16_t>(channels * bits / 8);
    return formatBlock(1, channels, rate, rate * align, align, bits);
}

Bytes samples16(const std::vector<std::int16_t>& values) {
    Bytes b;
    // The cast keeps the two's complement bits: -32768 becomes 0x8000, stored as 00 80.
    for (std::int16_t v : values) appendLe16(&b, static_cast<std::uint16_t>(v));
    return b;
}

WaveBuilder::WaveBuilder(const std::string& riff, const std::string& wave) {
    bytes_.insert(bytes_.end(), riff.begin(), riff.end());
    appendLe32(&bytes_, 0);
    bytes_.insert(bytes_.end(), wave.begin(), wave.end());
}

WaveBuilder& WaveBuilder::chunk(const std::string& id, const Bytes& body) {
    return chunk(id, static_cast<std::uint32_t>(body.size()), body);
}

WaveBuilder& WaveBuilder::chunk(const std::string& id, std::uint32_t declared, const Bytes& body) {
    // Tested before anything is appended, so a refused chunk leaves the builder as it was.
    if (id.size() != 4) throw std::invalid_argument("chunk identifiers have four bytes");
    bytes_.insert(bytes_.end(), id.begin(), id.end());
    appendLe32(&bytes_, declared);
    // No pad byte is added after a body of odd length; raw() can append one.
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    return *this;
}

WaveBuilder& WaveBuilder::raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes WaveBuilder::bytes() const {
    Bytes out = bytes_;
    // The size leaves out the first mark and the field itself, 8 bytes: a file with no chunks has
    // 12 bytes and declares 4. The field is at offset 4, which presumes a first mark of four
    // bytes.
    const auto rest = static_cast<std::uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(rest >> (8 * i));
    return out;
}

void WaveBuilder::write(const std::filesystem::path& path) const { writeFile(path, bytes()); }

Bytes pcmWave(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, const Bytes& data) {
    return WaveBuilder().chunk("fmt ", pcmFormat(channels, rate, bits)).chunk("data", data).bytes();
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Covers a failed open as well, since writing to a stream that is not open sets its error
    // state.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty result, not an exception.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string readText(const std::filesystem::path& path) {
    const Bytes bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace korvane::testing
