// CP932 at run time without the C library's converter.
//
// Where the C library has no CP932 converter of its own (WebAssembly), the
// input's name is encoded with this table instead: it gives, character by
// character, the bytes that glibc's CP932 converter gives on Linux, so that
// every build shows a name the same way. cp932_table.inc is generated from
// that converter by make_cp932_table.py.
#pragma once

#include <string>

namespace korvane {

// Appends the CP932 bytes of one Unicode character to `out` and returns
// true, or returns false, leaving `out` alone, when CP932 has no form for
// it. A few characters (the language tags U+E0000 to U+E007F) are taken and
// give no bytes at all, as the C library's converter takes them.
bool appendCp932(char32_t character, std::string* out);

}  // namespace korvane
