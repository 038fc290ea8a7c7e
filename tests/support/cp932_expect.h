// Expected console bytes, encoded by a converter that is not korvane's own:
// iconv on POSIX systems, the system code page 932 converter on Windows.
#pragma once

#include <string>

namespace korvane::testing {

// The CP932 bytes of a UTF-8 text.
std::string cp932(const std::string& utf8);

// Whether the C library korvane runs on converts UTF-8 to CP932, which it
// needs to show a UTF-8 file name in CP932. Always so on Windows and on a
// whole glibc system, and never needed in WebAssembly, where the program
// carries its own table; the sysroot of a cross build under qemu needs the
// converters added (.ci/qemu-sysroot). Where they are missing, this fails
// the calling test if KORVANE_REQUIRE_TOOLS is set (as in CI), and returns
// false so that the test can skip itself.
bool systemConvertsToCp932();

// The six lines printed for a format block, as UTF-8, written out from the
// texts as they are meant to read.
std::string formatLines(unsigned tag, unsigned channels, unsigned long rate, unsigned long bytesPerSec,
                        unsigned align, unsigned bits);

}  // namespace korvane::testing
