// Expected console bytes, encoded by a converter that is not korvane's own:
// iconv on POSIX systems, the system code page 932 converter on Windows.
#pragma once

#include <string>

namespace korvane::testing {

// The CP932 bytes of a UTF-8 text.
std::string cp932(const std::string& utf8);

// The six lines printed for a format block, as UTF-8, written out from the
// texts as they are meant to read.
std::string formatLines(unsigned tag, unsigned channels, unsigned long rate, unsigned long bytesPerSec,
                        unsigned align, unsigned bits);

}  // namespace korvane::testing
