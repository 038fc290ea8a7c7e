# Cross-compiling a self-contained Windows x86-64 korvane.exe on Debian with
# mingw-w64 (package g++-mingw-w64-x86-64). The posix-threads variant of the
# compiler is used: its libstdc++ has std::thread and std::mutex, which
# GoogleTest needs. Everything is linked statically, so the program needs no
# DLL beyond those of Windows itself.
#
# The built programs run on this machine under Wine (package wine64): CMake
# puts the emulator, wine-run with Wine's loader, in front of every test it
# runs. wine-run starts a program again when Wine failed to start it at all.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVANE_MINGW_TRIPLET x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${KORVANE_MINGW_TRIPLET}-gcc-posix ${KORVANE_MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${KORVANE_MINGW_TRIPLET}-g++-posix ${KORVANE_MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${KORVANE_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KORVANE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No libgcc, libstdc++ or winpthread DLLs next to the programs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The 64-bit loader directly, or the wrapper that picks it.
find_program(KORVANE_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(KORVANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run;${KORVANE_WINE}"
      CACHE STRING "Runs the Windows programs on this machine")
endif()
