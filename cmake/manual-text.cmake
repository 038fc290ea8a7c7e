# Renders a manual page as plain text for Windows, which has no `man`:
# groff's UTF-8 output without bold, underline or overstrikes, with CRLF line
# ends and a UTF-8 byte order mark, so that Notepad shows the Japanese page
# right whatever the system's code page. A warning from groff fails the build.
#
#   cmake -DGROFF=groff -DPAGE=docs/ja/korvane.1 -DOUTPUT=MANUAL.ja.txt -P manual-text.cmake
execute_process(
  COMMAND "${GROFF}" -ww -k -man -Tutf8 -P-c -P-b -P-u -P-o "${PAGE}"
  OUTPUT_VARIABLE text
  ERROR_VARIABLE warnings
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff on ${PAGE} (status ${status}):\n${warnings}")
endif()
# Trailing blank lines of the last page go; every line ends in CRLF.
string(REGEX REPLACE "\n+$" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 bom)
file(WRITE "${OUTPUT}" "${bom}${text}")
