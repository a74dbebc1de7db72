# Cross-building for Debian s390x (Debian: g++-s390x-linux-gnu, qemu-user):
#   cmake -S . -B build-s390x --toolchain cmake/s390x.cmake
# The tests then run under qemu-s390x (see .ci/architectures).
set(debian_architecture s390x)
set(triple s390x-linux-gnu)
set(processor s390x)
set(qemu_cpu s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
