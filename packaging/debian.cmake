# The Debian package (cpack in the build folder): the programs, their manual pages, and the
# copyright and changelog where Debian keeps them.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog @ONLY)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${doc_dir})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME ${CPACK_PACKAGE_NAME})

# Stripped programs (cpack, cmake --install --strip) lose their .comment section too, as
# Debian strips them: it names only the compilers.
foreach(program IN LISTS PROGRAMS)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
endforeach()

# Manual pages and the changelog go in compressed. gzip -n leaves out the name and the time,
# so the package is the same whenever it is built.
find_program(GZIP_PROGRAM gzip)
set(compressed "")
function(install_compressed source destination)
  get_filename_component(name ${source} NAME)
  if(NOT GZIP_PROGRAM)
    install(FILES ${source} DESTINATION ${destination})
    return()
  endif()
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/compressed/${name})
  add_custom_command(OUTPUT ${copy}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
                     COMMAND ${GZIP_PROGRAM} -9nf ${copy}
                     DEPENDS ${source} VERBATIM)
  install(FILES ${copy}.gz DESTINATION ${destination})
  set(compressed ${compressed} ${copy}.gz PARENT_SCOPE)
endfunction()
foreach(program IN LISTS PROGRAMS)
  install_compressed(${CMAKE_CURRENT_SOURCE_DIR}/${program}/${program}.1 ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install_compressed(${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog ${doc_dir})
add_custom_target(compressed_documents ALL DEPENDS ${compressed})

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${DEBIAN_ARCHITECTURE})  # from cmake/<architecture>.cmake
  set(CPACK_LIBC_READELF ${CMAKE_READELF})
  list(TRANSFORM PROGRAMS PREPEND ${PROJECT_BINARY_DIR}/ OUTPUT_VARIABLE CPACK_LIBC_PROGRAMS)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/libc-depends.cmake)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small interactive console programs for everyday arithmetic")
set(CPACK_PACKAGE_DESCRIPTION
    "Seven question-and-answer programs for a text terminal: gradepoint works
out a weighted CGPA, arithloop is a repeating integer calculator, durasplit
splits days into years and months, factorlist lists divisors, signtest tells
the sign of a number, lettertri prints a letter triangle and sqrtloop writes
square roots. Each reads its answers from standard input, so scripts can
drive them too.")
