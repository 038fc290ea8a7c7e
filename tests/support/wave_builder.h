// WAVE files assembled in test code, chunk by chunk, so that each fixture
// says in a few lines what it holds and what is wrong with it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korvane::testing {

using Bytes = std::vector<std::uint8_t>;

void appendLe16(Bytes* out, std::uint16_t v);
void appendLe32(Bytes* out, std::uint32_t v);

// The little-endian 32-bit field at `at`.
std::uint32_t le32At(const Bytes& b, std::size_t at);

// A 16-byte format block.
Bytes formatBlock(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint32_t bytesPerSec,
                  std::uint16_t blockAlign, std::uint16_t bits);

// The format block of a PCM file with consistent fields.
Bytes pcmFormat(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits);

// Interleaved 16-bit samples as little-endian bytes.
Bytes samples16(const std::vector<std::int16_t>& values);

class WaveBuilder {
public:
    // Starts with "RIFF", a size and "WAVE"; the marks can be replaced.
    explicit WaveBuilder(const std::string& riff = "RIFF", const std::string& wave = "WAVE");

    // A chunk whose header declares the size of its body.
    WaveBuilder& chunk(const std::string& id, const Bytes& body);
    // A chunk whose header declares `declared` bytes whatever the body holds.
    WaveBuilder& chunk(const std::string& id, std::uint32_t declared, const Bytes& body);
    // Raw bytes, for trailing fragments.
    WaveBuilder& raw(const Bytes& bytes);

    // The file's bytes, with the RIFF size field set to the rest of the file.
    Bytes bytes() const;
    void write(const std::filesystem::path& path) const;

private:
    Bytes bytes_;
};

// A complete PCM file: "fmt " then "data".
Bytes pcmWave(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, const Bytes& data);

void writeFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes readFile(const std::filesystem::path& path);
// The same bytes as a string, for text files.
std::string readText(const std::filesystem::path& path);

}  // namespace korvane::testing
