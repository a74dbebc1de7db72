# Cross-building for Debian armel (Debian: g++-arm-linux-gnueabi, qemu-user):
#   cmake -S . -B build-armel --toolchain cmake/armel.cmake
# The tests then run under qemu-arm (see .ci/architectures).
set(debian_architecture armel)
set(triple arm-linux-gnueabi)
set(processor arm)
set(qemu_cpu arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
