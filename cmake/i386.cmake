# Cross-building for Debian i386 (Debian: g++-i686-linux-gnu, qemu-user):
#   cmake -S . -B build-i386 --toolchain cmake/i386.cmake
# The tests then run under qemu-i386 (see .ci/architectures).
set(debian_architecture i386)
set(triple i686-linux-gnu)
set(processor i686)
set(qemu_cpu i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
