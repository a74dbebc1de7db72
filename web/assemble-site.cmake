# Puts the site together in SITE: the page (PAGE; its worker written last, by worker.cmake,
# its first view by first-view.mjs under NODE), the programs (PROGRAMS, built in BUILT) and
# their LICENSE, the terminal (xterm.js, from the npm packages in MODULES) with its licence,
# and the icons drawn from PAGE/icon.svg by RSVG_CONVERT.
# Run by the target `site` (site.cmake).
cmake_minimum_required(VERSION 3.25) # its policies, in this script of its own
file(REMOVE_RECURSE ${SITE} ${SITE}-modules)
file(GLOB page RELATIVE ${PAGE} ${PAGE}/*)
list(REMOVE_ITEM page worker.js.in)
foreach(name IN LISTS page)
  if(name MATCHES "[.](js|css)$")
    file(COPY ${PAGE}/${name} DESTINATION ${SITE}-modules)
  else()
    file(COPY ${PAGE}/${name} DESTINATION ${SITE})
  endif()
endforeach()
string(REPLACE "," ";" PROGRAMS ${PROGRAMS})
foreach(program IN LISTS PROGRAMS)
  file(COPY ${BUILT}/${program}.wasm DESTINATION ${SITE}/programs)
endforeach()
file(COPY ${LICENSE} DESTINATION ${SITE})
file(COPY ${MODULES}/@xterm/xterm/lib/xterm.mjs ${MODULES}/@xterm/xterm/css/xterm.css
     ${MODULES}/@xterm/xterm/LICENSE DESTINATION ${SITE}/vendor/xterm)
file(COPY ${MODULES}/@xterm/addon-fit/lib/addon-fit.mjs DESTINATION ${SITE}-modules/vendor/xterm)

# The page's modules bundled into one, app.js, which index.html asks for, so that the
# browser finds no more imports to ask for; and terminal.js, with the terminal's add-on,
# which app.js imports once the first program's module is in. Their whitespace and names stay
# as written, their comments in the sources only. xterm.js, already minified, stays as it
# comes: a bundler would spread it over a quarter more bytes.
execute_process(COMMAND ${MODULES}/esbuild/bin/esbuild app.js terminal.js --bundle --splitting
                        --format=esm --chunk-names=[name] --external:./vendor/xterm/xterm.mjs
                        --legal-comments=inline --charset=utf8 --log-level=warning --outdir=${SITE}
                WORKING_DIRECTORY ${SITE}-modules COMMAND_ERROR_IS_FATAL ANY)
# opening.js, a plain script, the page's first, and the style sheets are minified: the first
# frame waits for opening.js and style.css, and on a slow link each of their bytes shares it
# with app.js, so that it costs twice or three times its own time there.
execute_process(COMMAND ${MODULES}/esbuild/bin/esbuild opening.js --minify --charset=utf8 --log-level=warning
                        --outdir=${SITE}
                WORKING_DIRECTORY ${SITE}-modules COMMAND_ERROR_IS_FATAL ANY)
file(GLOB sheets RELATIVE ${SITE}-modules ${SITE}-modules/*.css)
execute_process(COMMAND ${MODULES}/esbuild/bin/esbuild ${sheets} --minify --log-level=warning --outdir=${SITE}
                WORKING_DIRECTORY ${SITE}-modules COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${SITE}-modules)
# A chunk that the two shared would be one more round of requests before the first question.
file(GLOB bundled RELATIVE ${SITE} ${SITE}/*.js)
list(REMOVE_ITEM bundled opening.js)
if(NOT bundled STREQUAL "app.js;terminal.js")
  message(FATAL_ERROR "the page's modules are bundled into ${bundled}, not app.js and terminal.js alone")
endif()

# The policy that the page carries, and the site's README gives hosts as the header to send:
# the site's own files, its programs compiled (WebAssembly), and nothing else; no inline
# script or style, no form sent, no other base address.
set(POLICY "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'")
foreach(file index.html README.md)
  file(READ ${SITE}/${file} text)
  string(FIND "${text}" "@POLICY@" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${file} has no place for the page's policy (@POLICY@)")
  endif()
  string(REPLACE "@POLICY@" "${POLICY}" text "${text}")
  file(WRITE ${SITE}/${file} "${text}")
endforeach()

# The browser asks for the page's files as it finds them: all of them in the page's first
# packet save a part of a round trip on a slow link.
file(READ ${SITE}/index.html page)
string(FIND "${page}" "<script type=\"module\" src=\"app.js\"></script>" last_asked)
if(last_asked LESS 0 OR last_asked GREATER 1400)
  message(FATAL_ERROR "index.html asks for app.js at byte ${last_asked}, past its first packet (1460 bytes)")
endif()

# What the page shows before its script runs: the buttons, and the opening program's first
# turn, which that program is run to here, as the page runs it.
execute_process(COMMAND ${NODE} ${CMAKE_CURRENT_LIST_DIR}/first-view.mjs ${SITE} COMMAND_ERROR_IS_FATAL ANY)

# A maskable icon may be cut to a circle: the drawing keeps inside its middle 80 %, and
# the corners are filled with its background.
file(MAKE_DIRECTORY ${SITE}/icons)
foreach(icon "192.png;-w;192;-h;192" "512.png;-w;512;-h;512"
             "maskable-512.png;-w;512;-h;512;--background-color;#15171c")
  list(POP_FRONT icon name)
  execute_process(COMMAND ${RSVG_CONVERT} ${icon} -o ${SITE}/icons/${name} ${PAGE}/icon.svg
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()

set(TEMPLATE ${PAGE}/worker.js.in)
include(${CMAKE_CURRENT_LIST_DIR}/worker.cmake)
