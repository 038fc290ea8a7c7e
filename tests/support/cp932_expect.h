// Expected console bytes, encoded by a converter that is not korvane's own:
// iconv on POSIX systems, the system code page 932 converter on Windows.
#pragma once

#include <string>

namespace korvane::testing {

// The CP932 bytes of a UTF-8 text.
std::string cp932(const std::string& utf8);

}  // namespace korvane::testing
