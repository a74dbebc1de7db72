# Cross-building for Debian arm64 (Debian: g++-aarch64-linux-gnu, qemu-user):
#   cmake -S . -B build-arm64 --toolchain cmake/arm64.cmake
# The tests then run under qemu-aarch64 (see .ci/architectures).
set(debian_architecture arm64)
set(triple aarch64-linux-gnu)
set(processor aarch64)
set(qemu_cpu aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
