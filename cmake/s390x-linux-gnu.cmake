# Linux on IBM Z (s390x), a big-endian 64-bit system: Debian's
# s390x-linux-gnu-g++ builds, qemu-s390x (package qemu-user) runs the
# tests. See linux-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(KORVANE_CROSS_TRIPLET s390x-linux-gnu)
set(KORVANE_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
