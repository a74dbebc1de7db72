# What every Debian cross toolchain file shares. The file naming the architecture sets
#   debian_architecture  Debian's name for it (arm64, armhf, ...)
#   triple               the GNU triplet of Debian's cross compiler (g++-<triple>)
#   processor            CMAKE_SYSTEM_PROCESSOR
#   qemu_cpu             the qemu-user emulator that runs its programs (qemu-<cpu>)
# and includes this file. Cross compilers: g++-<triple>; emulator: qemu-user. Without
# binfmt-support a foreign program starts only through the emulator, so no test can run
# it by mistake on this machine.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${processor})
set(DEBIAN_ARCHITECTURE ${debian_architecture})

set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tests run under qemu-user unless the emulator is given (-DCMAKE_CROSSCOMPILING_EMULATOR=).
find_program(QEMU_PROGRAM_${qemu_cpu} qemu-${qemu_cpu})
if(QEMU_PROGRAM_${qemu_cpu} AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_PROGRAM_${qemu_cpu}};-L;/usr/${triple}
      CACHE STRING "Runs the programs of the target system")
endif()
