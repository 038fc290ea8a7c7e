# Linux on 64-bit ARM (aarch64): Debian's aarch64-linux-gnu-g++ builds,
# qemu-aarch64 (package qemu-user) runs the tests. See linux-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KORVANE_CROSS_TRIPLET aarch64-linux-gnu)
set(KORVANE_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
