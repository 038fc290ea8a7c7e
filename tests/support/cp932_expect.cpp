/*
 * Supplies the text a test expects on the console and its CP932 bytes, so that korvane's output is
 * not checked against its own encoder. cp932 keeps each result and calls encode on a miss; encode
 * has one body for the Windows converter and one for the iconv command. formatLines returns UTF-8,
 * which goes through cp932 before it is compared with CP932 output.
 */
#include "support/cp932_expect.h"

#include <map>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#ifndef __EMSCRIPTEN__
#include <iconv.h>
#endif
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#endif

#include <gtest/gtest.h>

namespace korvane::testing {
namespace {

#ifdef _WIN32
std::string encode(const std::string& utf8) {
    const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                         nullptr, 0);
    std::wstring w(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), wide);
    BOOL lossy = FALSE;
    const int size = WideCharToMultiByte(932, 0, w.data(), wide, nullptr, 0, nullptr, &lossy);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(932, 0, w.data(), wide, out.data(), size, nullptr, &lossy);
    // A character that code page 932 lacks is replaced by a default one and sets the flag, so the
    // text is refused rather than compared with a substitute in it.
    if (lossy) throw std::runtime_error("text has no CP932 form: " + utf8);
    return out;
}
#else
// Through the iconv command, with files: the test programs of the
// WebAssembly build have no pipes to other programs, but do have system().
std::string encode(const std::string& utf8) {
    char inName[] = "/tmp/korvane-cp932-XXXXXX";
    const int fd = mkstemp(inName);
    if (fd < 0) throw std::runtime_error("no temporary file");
    close(fd);
    const std::string outName = std::string(inName) + ".out";
    {
        // The stream is closed at the end of this block, which flushes the text before iconv reads
        // the file.
        std::ofstream in(inName, std::ios::binary);
        in << utf8;
    }
    const std::string command = std::string("iconv -f UTF-8 -t CP932 ") + inName + " >" + outName;
    const int status = std::system(command.c_str());
    std::ifstream converted(outName, std::ios::binary);
    std::string out{std::istreambuf_iterator<char>(converted), std::istreambuf_iterator<char>()};
    converted.close();
    std::remove(inName);
    std::remove(outName.c_str());
    // Checked only after both files are removed, so a failed conversion leaves neither behind.
    if (status != 0) throw std::runtime_error("iconv failed on: " + utf8);
    return out;
}
#endif

}  // namespace

std::string cp932(const std::string& utf8) {
    static std::map<std::string, std::string> cache;
    auto found = cache.find(utf8);
    if (found != cache.end()) return found->second;
    // The right side is evaluated first: when encode throws, no empty entry is left to be returned
    // by the next call.
    return cache[utf8] = encode(utf8);
}

bool systemConvertsToCp932() {
#if defined(_WIN32) || defined(__EMSCRIPTEN__)
    return true;  // the system's converter; in WebAssembly the program's own table
#else
    const iconv_t converter = iconv_open("CP932", "UTF-8");
    if (converter != reinterpret_cast<iconv_t>(-1)) {
        iconv_close(converter);
        return true;
    }
    if (std::getenv("KORVANE_REQUIRE_TOOLS") != nullptr) {
        // This records the failure without leaving the function, so the caller still gets false.
        ADD_FAILURE() << "this C library has no CP932 converter (see .ci/qemu-sysroot)";
    }
    return false;
#endif
}

std::string formatLines(unsigned tag, unsigned channels, unsigned long rate, unsigned long bytesPerSec,
                        unsigned align, unsigned bits) {
    // Each label fills 23 columns, counting two for a Japanese character or ×, so that the colons
    // line up: 13 spaces and 5 characters, or 11 and 6.
    return "             データ形式: " + std::to_string(tag) + " (1 = PCM)\n" +
           "           チャンネル数: " + std::to_string(channels) + "\n" +
           "     サンプリング周波数: " + std::to_string(rate) + " [Hz]\n" +
           "          バイト数 / 秒: " + std::to_string(bytesPerSec) + " [bytes/sec]\n" +
           " バイト数×チャンネル数: " + std::to_string(align) + " [bytes]\n" +
           "    ビット数 / サンプル: " + std::to_string(bits) + " [bits/sample]\n";
}

}  // namespace korvane::testing
