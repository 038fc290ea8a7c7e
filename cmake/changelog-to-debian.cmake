# Writes the Debian changelog of the package from CHANGELOG.md.
#
#   cmake -DIN=CHANGELOG.md -DOUT=changelog.Debian -DPACKAGE=korvane
#         -DRELEASE=1 -DMAINTAINER="Name <address>" -P changelog-to-debian.cmake
#
# Every release heading `## VERSION (YYYY-MM-DD)` becomes an entry
# `PACKAGE (VERSION-RELEASE) unstable; urgency=medium`, every item `- text`
# a `  * text` line (its continuation lines indented by four spaces), and the
# date the trailer line, at midnight UTC. The date comes from the file, not
# from the clock, so that the same CHANGELOG.md always gives the same bytes.
# Text before the first heading is the file's own preface and is left out.
cmake_minimum_required(VERSION 3.25)

foreach(required IN ITEMS IN OUT PACKAGE RELEASE MAINTAINER)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "changelog-to-debian: -D${required}=... is missing")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/civil-date.cmake)  # days_from_civil, for the day of the week

set(weekdays Thu Fri Sat Sun Mon Tue Wed)  # 1970-01-01 was a Thursday
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)

function(trailer_line date out)
  if(NOT date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "changelog-to-debian: `${date}` is not a date YYYY-MM-DD")
  endif()
  set(year ${CMAKE_MATCH_1})
  set(day_text ${CMAKE_MATCH_3})  # the next regex clears the matches
  # Leading zeros would read as octal in math(EXPR).
  string(REGEX REPLACE "^0" "" month "${CMAKE_MATCH_2}")
  string(REGEX REPLACE "^0" "" day "${day_text}")
  days_from_civil(${year} ${month} ${day} days)
  math(EXPR weekday "(${days} % 7 + 7) % 7")
  list(GET weekdays ${weekday} weekday_name)
  math(EXPR month_index "${month} - 1")
  list(GET months ${month_index} month_name)
  set(${out} " -- ${MAINTAINER}  ${weekday_name}, ${day_text} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

file(READ "${IN}" text)
# Line by line without CMake lists, whose splitting would trip over the
# semicolons and brackets of ordinary prose.
set(result "")
set(trailer "")
set(in_release FALSE)
set(item_open FALSE)
set(line_number 0)
while(NOT text STREQUAL "")
  string(FIND "${text}" "\n" end)
  if(end EQUAL -1)
    set(line "${text}")
    set(text "")
  else()
    string(SUBSTRING "${text}" 0 ${end} line)
    math(EXPR next "${end} + 1")
    string(SUBSTRING "${text}" ${next} -1 text)
  endif()
  math(EXPR line_number "${line_number} + 1")
  string(LENGTH "${line}" length)
  if(length GREATER 76)
    # Debian changelog lines end before column 80, after the four spaces
    # added in front of a continuation line.
    message(FATAL_ERROR "${IN}:${line_number}: longer than 76 characters")
  endif()

  if(line MATCHES "^## ([^ ]+) \\(([0-9-]+)\\)$")
    if(in_release)
      string(APPEND result "\n${trailer}\n\n")
    endif()
    set(in_release TRUE)
    set(item_open FALSE)
    trailer_line("${CMAKE_MATCH_2}" trailer)
    string(APPEND result "${PACKAGE} (${CMAKE_MATCH_1}-${RELEASE}) unstable; urgency=medium\n\n")
  elseif(line MATCHES "^#")
    if(in_release)
      message(FATAL_ERROR "${IN}:${line_number}: a heading that is not `## VERSION (YYYY-MM-DD)`")
    endif()
  elseif(NOT in_release)
    # The preface.
  elseif(line MATCHES "^- (.*)$")
    string(APPEND result "  * ${CMAKE_MATCH_1}\n")
    set(item_open TRUE)
  elseif(line MATCHES "^  ([^ ].*)$" AND item_open)
    string(APPEND result "    ${CMAKE_MATCH_1}\n")
  elseif(line STREQUAL "")
    set(item_open FALSE)
  else()
    message(FATAL_ERROR "${IN}:${line_number}: neither an item `- ...` nor its continuation `  ...`")
  endif()
endwhile()
if(NOT in_release)
  message(FATAL_ERROR "${IN}: no release heading `## VERSION (YYYY-MM-DD)`")
endif()
string(APPEND result "\n${trailer}\n")
file(WRITE "${OUT}" "${result}")
