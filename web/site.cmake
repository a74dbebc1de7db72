# The page as a static site, in the WebAssembly build with WEB_SITE=ON: the target `site`
# puts it together in <build>/site (assemble-site.cmake), and cpack -G TGZ makes the
# archive arithmetic-suite-web-<version>.tar.gz of it. Needs the npm packages of
# web/package-lock.json in web/node_modules (npm ci) and rsvg-convert (librsvg2-bin).
set(WEB_MODULES ${CMAKE_CURRENT_LIST_DIR}/node_modules CACHE PATH "The page's npm packages (npm ci in web/)")
if(NOT EXISTS ${WEB_MODULES}/@xterm/xterm/lib/xterm.mjs OR NOT EXISTS ${WEB_MODULES}/esbuild/bin/esbuild)
  message(FATAL_ERROR "The page's npm packages are not in ${WEB_MODULES}: run npm ci in web/")
endif()
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(NODE node REQUIRED)

set(site ${CMAKE_BINARY_DIR}/site)
string(REPLACE ";" "," programs "${PROGRAMS}")
file(GLOB page CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/page/*)
add_custom_command(
  OUTPUT ${site}/worker.js
  COMMAND ${CMAKE_COMMAND} -DSITE=${site} -DPAGE=${CMAKE_CURRENT_LIST_DIR}/page
          -DMODULES=${WEB_MODULES} -DBUILT=${CMAKE_BINARY_DIR} -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE -DPROGRAMS=${programs}
          -DRSVG_CONVERT=${RSVG_CONVERT} -DNODE=${NODE} -P ${CMAKE_CURRENT_LIST_DIR}/assemble-site.cmake
  DEPENDS ${page} ${PROGRAMS} ${CMAKE_CURRENT_LIST_DIR}/package-lock.json
          ${CMAKE_CURRENT_LIST_DIR}/assemble-site.cmake ${CMAKE_CURRENT_LIST_DIR}/worker.cmake
          ${CMAKE_CURRENT_LIST_DIR}/first-view.mjs ${CMAKE_CURRENT_LIST_DIR}/first-turn.mjs
  COMMENT "Putting the site together in ${site}"
  VERBATIM)
add_custom_target(site ALL DEPENDS ${site}/worker.js)
install(DIRECTORY ${site}/ DESTINATION .)
# cpack packs the site once it is built, without building the tests of the same build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_PACKAGE_FILE_NAME arithmetic-suite-web-${PROJECT_VERSION})
set(CPACK_GENERATOR TGZ)
