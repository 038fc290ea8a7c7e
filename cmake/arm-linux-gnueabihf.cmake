# Linux on 32-bit ARM with hardware floating point (armhf): Debian's
# arm-linux-gnueabihf-g++ builds, qemu-arm (package qemu-user) runs the
# tests. See linux-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(KORVANE_CROSS_TRIPLET arm-linux-gnueabihf)
set(KORVANE_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
