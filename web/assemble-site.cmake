# Puts the site together in SITE: the page (PAGE; its worker written last, by
# worker.cmake), the programs (PROGRAMS, built in BUILT) and their LICENSE, the terminal
# (xterm.js, from the npm packages in MODULES) with its licence, and the icons drawn from
# PAGE/icon.svg by RSVG_CONVERT.
# Run by the target `site` (site.cmake).
file(REMOVE_RECURSE ${SITE} ${SITE}-modules)
file(GLOB page RELATIVE ${PAGE} ${PAGE}/*)
list(REMOVE_ITEM page worker.js.in)
foreach(name IN LISTS page)
  if(name MATCHES "[.]js$")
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

# The page's modules bundled into one, app.js, which index.html loads, so that the browser
# finds no more imports to ask for; and terminal.js, with the terminal's add-on, which
# app.js imports once the first program's module is in. Their whitespace and names stay
# as written, their comments in the sources only. xterm.js, already minified, stays as it
# comes: a bundler would spread it over a quarter more bytes.
execute_process(COMMAND ${MODULES}/esbuild/bin/esbuild app.js terminal.js --bundle --splitting
                        --format=esm --chunk-names=[name] --external:./vendor/xterm/xterm.mjs
                        --legal-comments=inline --charset=utf8 --log-level=warning --outdir=${SITE}
                WORKING_DIRECTORY ${SITE}-modules COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${SITE}-modules)
# A chunk that the two shared would be one more round of requests before the first question.
file(GLOB bundled RELATIVE ${SITE} ${SITE}/*.js)
if(NOT bundled STREQUAL "app.js;terminal.js")
  message(FATAL_ERROR "the page's modules are bundled into ${bundled}, not app.js and terminal.js alone")
endif()

# A browser asks for what the first question needs as it finds it in the page: all of it in
# the page's first packet saves a part of a round trip on a slow link.
file(READ ${SITE}/index.html page_text)
string(FIND "${page_text}" "<script type=\"module\" src=\"app.js\"></script>" app_at)
if(app_at LESS 0 OR app_at GREATER 1400)
  message(FATAL_ERROR "index.html asks for app.js at byte ${app_at}, past its first packet (1460 bytes)")
endif()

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
