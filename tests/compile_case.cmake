# Compiles one case of console_misuse.cpp, as `cmake -P` runs it for CTest,
# and fails unless the compiler takes the case as it must: case 0, the right
# calls, compiles; every other case fails to compile, its first error
# matching EXPECT. A misuse that compiles fails the test, and so does one that
# fails for some other reason, such as a typo in it.
#
#   cmake -DCOMPILER=c++ -DNO_CARET=-fno-diagnostics-show-caret -DINCLUDE=src
#         -DSOURCE=console_misuse.cpp -DCASE=N [-DEXPECT=regex] -P compile_case.cmake
#
# NO_CARET is the compiler's flag that leaves the source lines out of its
# messages (g++: -fno-diagnostics-show-caret, clang++: -fno-caret-diagnostics),
# so that a line of the source that happens to hold the expected words cannot
# match.
foreach(name IN ITEMS COMPILER NO_CARET INCLUDE SOURCE CASE)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "compile_case.cmake: -D${name}=... is missing")
  endif()
endforeach()
if(NOT CASE EQUAL 0 AND "${EXPECT}" STREQUAL "")
  message(FATAL_ERROR "compile_case.cmake: misuse ${CASE} needs the message it is expected to fail with (-DEXPECT)")
endif()

# The messages in English, the language EXPECT is written in.
set(ENV{LC_ALL} C)
execute_process(
  COMMAND ${COMPILER} -std=c++20 -Wall -Wextra -Wpedantic -pedantic-errors -fsyntax-only
          ${NO_CARET} -I${INCLUDE} -DKORVANE_MISUSE=${CASE} ${SOURCE}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

if(CASE EQUAL 0)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the right calls of the console seam do not compile:\n${output}")
  endif()
  message(STATUS "the right calls compile")
  return()
endif()
if(status EQUAL 0)
  message(FATAL_ERROR "misuse ${CASE} compiles, but the console seam must refuse it")
endif()

# The first error, with the notes that follow it, must be the expected one.
# Later errors are left alone: a compiler that recovers from a typo (clang
# reads a misspelt name as the one it suggests) may go on to report the
# expected error as well, but the typo comes first.
string(FIND "${output}" "error:" first)
set(block "")
if(first GREATER -1)
  string(SUBSTRING "${output}" ${first} -1 rest)
  string(SUBSTRING "${rest}" 6 -1 afterFirst)
  string(FIND "${afterFirst}" "error:" next)
  if(next GREATER -1)
    math(EXPR length "${next} + 6")
    string(SUBSTRING "${rest}" 0 ${length} block)
  else()
    set(block "${rest}")
  endif()
endif()
if(NOT block MATCHES "${EXPECT}")
  message(FATAL_ERROR "misuse ${CASE} does not compile, but its first error is not the expected one "
                      "(\"${EXPECT}\"):\n${output}")
endif()
message(STATUS "misuse ${CASE} is refused: ${CMAKE_MATCH_0}")
