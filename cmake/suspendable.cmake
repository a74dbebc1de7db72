# Makes a WebAssembly program suspendable in its reads and writes of the standard streams:
# Binaryen's Asyncify lets the page unwind it while it waits for the user's Enter or for
# the terminal to catch up, and rewind it afterwards. Under Node.js the imports return at
# once, nothing is ever unwound, and the module runs as it would without. The page provides
# the area it unwinds into (console/unwind_area.cpp). Needs wasm-opt, from Debian's binaryen.
find_program(WASM_OPT wasm-opt)
if(NOT WASM_OPT)
  message(FATAL_ERROR "wasm-opt not found: install Debian's binaryen (apt-get install binaryen)")
endif()

set(suspending_imports wasi_snapshot_preview1.fd_read,wasi_snapshot_preview1.fd_write)

function(make_suspendable target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/console/unwind_area.cpp)
  # The instrumented code must be optimised again, or it would be three times the size.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${WASM_OPT} --asyncify --pass-arg=asyncify-imports@${suspending_imports} -O2
            $<TARGET_FILE:${target}> -o $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
