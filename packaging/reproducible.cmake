# Run by cpack once it has made its packages (CPACK_POST_BUILD_SCRIPTS): each is packed again
# from its own contents in a fixed order with fixed metadata, so that it is the same bytes
# whatever the filesystem, folder, umask, time zone, locale and clock of the build. cpack
# takes the members in the order the filesystem lists them, their modes as the umask left
# them, and the .deb's Installed-Size from the space they take on the disk.
#
# Members are sorted by name and owned by root; folders and programs are 0755, other files
# 0644; times are SOURCE_DATE_EPOCH where it is set; gzip writes no name or time. The .deb is
# built again by dpkg-deb, with Installed-Size worked out as dpkg-gencontrol does it: each
# file's size in KiB, rounded up, and 1 for each folder.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
# Bytewise order and UTC times, whatever the builder's locale and time zone.
set(plain ${CMAKE_COMMAND} -E env LC_ALL=C TZ=UTC)

function(run)
  execute_process(COMMAND ${plain} ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command}: ${failed}")
  endif()
endfunction()

function(need variable program)
  find_program(${variable} ${program})
  if(NOT ${variable})
    message(FATAL_ERROR "${program} is needed to pack ${package} reproducibly")
  endif()
endfunction()

# Modes as a umask of 022 leaves them, and every time set to SOURCE_DATE_EPOCH.
function(normalise folder)
  run(chmod -R u+rwX,go+rX,go-w ${folder})
  if(epoch)
    run(find ${folder} -exec touch -h -d @${epoch} {} +)
  endif()
endfunction()

function(installed_size folder result)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${folder} ${folder}/*)
  list(FILTER entries EXCLUDE REGEX "^DEBIAN(/|$)")
  set(kib 1) # the package's root
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY ${folder}/${entry} AND NOT IS_SYMLINK ${folder}/${entry})
      math(EXPR kib "${kib} + 1")
    else()
      file(SIZE ${folder}/${entry} size)
      math(EXPR kib "${kib} + (${size} + 1023) / 1024")
    endif()
  endforeach()
  set(${result} ${kib} PARENT_SCOPE)
endfunction()

function(repack_deb package contents)
  need(DPKG_DEB dpkg-deb)
  run(${DPKG_DEB} --raw-extract ${package} ${contents})
  normalise(${contents})
  installed_size(${contents} kib)
  file(READ ${contents}/DEBIAN/control control)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control "${control}")
  file(WRITE ${contents}/DEBIAN/control "${control}")
  file(REMOVE ${package})
  run(${DPKG_DEB} --root-owner-group -Zgzip -z9 --build ${contents} ${package})
endfunction()

function(repack_tgz package contents)
  need(TAR tar)
  need(GZIP gzip)
  run(${TAR} -xzf ${package} -C ${contents})
  normalise(${contents})
  file(GLOB top RELATIVE ${contents} ${contents}/*)
  set(times "")
  if(epoch)
    set(times --mtime=@${epoch})
  endif()
  file(REMOVE ${package})
  execute_process(COMMAND ${plain} ${TAR} --sort=name --owner=0 --group=0 --numeric-owner --format=gnu
                          ${times} -C ${contents} -cf - ${top}
                  COMMAND ${GZIP} -9n
                  OUTPUT_FILE ${package} RESULTS_VARIABLE results)
  if(NOT results STREQUAL "0;0")
    message(FATAL_ERROR "packing ${package} again: ${results}")
  endif()
endfunction()

function(repack_zip package contents)
  need(ZIP zip)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${package} WORKING_DIRECTORY ${contents}
                  COMMAND_ERROR_IS_FATAL ANY)
  normalise(${contents})
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${contents} ${contents}/*)
  list(SORT files)
  list(JOIN files "\n" names)
  file(WRITE ${contents}.names "${names}\n")
  file(REMOVE ${package})
  # -X: no owner or extra times, -D: no entries for folders, which unzip makes as needed.
  execute_process(COMMAND ${plain} ${ZIP} -X -D -9 -q ${package} -@
                  INPUT_FILE ${contents}.names WORKING_DIRECTORY ${contents} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${contents}.names)
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  set(contents ${package}.contents)
  file(REMOVE_RECURSE ${contents})
  file(MAKE_DIRECTORY ${contents})
  if(package MATCHES "\\.deb$")
    repack_deb(${package} ${contents})
  elseif(package MATCHES "\\.tar\\.gz$")
    repack_tgz(${package} ${contents})
  elseif(package MATCHES "\\.zip$")
    repack_zip(${package} ${contents})
  else()
    message(FATAL_ERROR "${package}: no way to pack it reproducibly")
  endif()
  file(REMOVE_RECURSE ${contents})
endforeach()
