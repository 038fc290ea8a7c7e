# Linux on 32-bit x86 (i686): Debian's i686-linux-gnu-g++ builds,
# qemu-i386 (package qemu-user) runs the tests. See linux-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KORVANE_CROSS_TRIPLET i686-linux-gnu)
set(KORVANE_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
