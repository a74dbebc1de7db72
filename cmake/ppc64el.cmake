# Cross-building for Debian ppc64el (Debian: g++-powerpc64le-linux-gnu, qemu-user):
#   cmake -S . -B build-ppc64el --toolchain cmake/ppc64el.cmake
# The tests then run under qemu-ppc64le (see .ci/architectures).
set(debian_architecture ppc64el)
set(triple powerpc64le-linux-gnu)
set(processor ppc64le)
set(qemu_cpu ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
