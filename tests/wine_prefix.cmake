# Included by ctest before the Windows build's tests are listed and run:
# makes sure the Wine prefix they run in (WINEPREFIX, set by the test preset)
# is wholly set up first.
#
# Wine makes a missing prefix on the first program it starts and goes on
# setting it up in the background; a program started meanwhile can end with
# status 255 before it runs, printing nothing, which would fail whichever
# test it belonged to. So the prefix is made here, `wineboot -i`, and the
# tests wait until Wine has finished with it (`wineserver -w`). A stamp in
# the prefix marks it as ready, so later runs skip this.
#
# KORVANE_WINE and KORVANE_WINESERVER are set by the file that includes this.
if(DEFINED ENV{WINEPREFIX})
  set(korvane_prefix "$ENV{WINEPREFIX}")
else()
  set(korvane_prefix "$ENV{HOME}/.wine")
endif()
set(korvane_stamp "${korvane_prefix}/korvane-prefix-ready")
if(NOT EXISTS "${korvane_stamp}")
  message(STATUS "Setting up the Wine prefix ${korvane_prefix}")
  execute_process(COMMAND "${KORVANE_WINE}" wineboot -i
                  RESULT_VARIABLE korvane_status OUTPUT_QUIET ERROR_QUIET)
  if(NOT korvane_status EQUAL 0)
    message(FATAL_ERROR "wineboot -i could not set up the Wine prefix ${korvane_prefix} (status ${korvane_status})")
  endif()
  execute_process(COMMAND "${KORVANE_WINESERVER}" -w RESULT_VARIABLE korvane_status)
  if(NOT korvane_status EQUAL 0)
    message(FATAL_ERROR "wineserver -w failed while waiting for the Wine prefix ${korvane_prefix} (status ${korvane_status})")
  endif()
  file(TOUCH "${korvane_stamp}")
endif()
