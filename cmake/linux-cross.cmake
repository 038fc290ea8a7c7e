# Shared part of the Linux cross toolchain files (i686, armhf, aarch64,
# s390x): Debian's cross compilers (package g++-TRIPLET), and the built
# programs run on this machine under Debian's qemu-user. Each toolchain file
# sets KORVANE_CROSS_TRIPLET and KORVANE_QEMU, then includes this one.
#
# qemu-user runs a program of the target on the host's kernel; `-L` gives it
# the target's libraries (the dynamic loader, libc, libstdc++), which the
# cross compiler's packages install under /usr/TRIPLET. CMake puts the
# emulator in front of every test it runs, and the tests put it in front of
# korvane when they run it through a shell (tests/support/run_command.cpp),
# so no binfmt_misc handler is needed.

set(CMAKE_SYSTEM_NAME Linux)

find_program(CMAKE_C_COMPILER NAMES ${KORVANE_CROSS_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${KORVANE_CROSS_TRIPLET}-g++ REQUIRED)

set(KORVANE_CROSS_SYSROOT /usr/${KORVANE_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH ${KORVANE_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The cross packages leave out the C library's character-set converters
# (gconv), which korvane's iconv needs to show a UTF-8 file name in CP932.
# .ci/qemu-sysroot makes a sysroot that adds them from the target's libc6
# package; give it here (-DKORVANE_QEMU_SYSROOT=DIR), or the tests that
# show such names are skipped (they fail in CI).
set(KORVANE_QEMU_SYSROOT "" CACHE PATH "Sysroot for qemu made by .ci/qemu-sysroot (default: /usr/TRIPLET)")
set(korvane_qemu_root ${KORVANE_CROSS_SYSROOT})
if(KORVANE_QEMU_SYSROOT)
  set(korvane_qemu_root ${KORVANE_QEMU_SYSROOT})
endif()

find_program(KORVANE_QEMU_PROGRAM NAMES ${KORVANE_QEMU} NO_CMAKE_FIND_ROOT_PATH)
if(KORVANE_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${KORVANE_QEMU_PROGRAM};-L;${korvane_qemu_root}"
      CACHE STRING "Runs the target's programs on this machine" FORCE)
endif()
