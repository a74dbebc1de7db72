# Cross-building for Debian riscv64 (Debian: g++-riscv64-linux-gnu, qemu-user):
#   cmake -S . -B build-riscv64 --toolchain cmake/riscv64.cmake
# The tests then run under qemu-riscv64 (see .ci/architectures).
set(debian_architecture riscv64)
set(triple riscv64-linux-gnu)
set(processor riscv64)
set(qemu_cpu riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
