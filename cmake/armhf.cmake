# Cross-building for Debian armhf (Debian: g++-arm-linux-gnueabihf, qemu-user):
#   cmake -S . -B build-armhf --toolchain cmake/armhf.cmake
# The tests then run under qemu-arm (see .ci/architectures).
set(debian_architecture armhf)
set(triple arm-linux-gnueabihf)
set(processor arm)
set(qemu_cpu arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
