# Building for WebAssembly with the WASI system interface (preview 1), with clang, Debian's
# wasm32 libraries and binaryen (the packages of wasi-needs beside this file):
#   cmake -S . -B build-wasi --toolchain cmake/wasi.cmake
# The programs are build-wasi/NAME.wasm, made suspendable for the page
# (suspendable.cmake); the tests run them under Node.js with cmake/wasi-run.mjs (see
# .ci/wasi).
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})  # Platform/WASI.cmake
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)

set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi /usr/include/wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's libc++abi for wasm32 has no exceptions. A 64 KiB stack, first in memory, so
# that an overflow traps instead of running into the data; no debug sections from the
# libraries (a program shrinks from about 340 KB to 25 KB).
set(CMAKE_CXX_FLAGS_INIT -fno-exceptions)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-z,stack-size=65536 -Wl,--stack-first -Wl,--strip-debug")

# The installed GoogleTest is for this machine; the tests compile their own.
set(GTEST_FROM_SOURCE ON CACHE BOOL "Compile GoogleTest from its sources instead of using the installed library")

find_program(NODE_PROGRAM NAMES node nodejs)
if(NODE_PROGRAM AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NODE_PROGRAM};${CMAKE_CURRENT_LIST_DIR}/wasi-run.mjs
      CACHE STRING "Runs the programs of the target system")
endif()
