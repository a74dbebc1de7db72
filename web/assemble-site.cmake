# Puts the site together in SITE: the page (PAGE; its worker written last, by
# worker.cmake, its first view by first-view.mjs under NODE), the programs (PROGRAMS, built in BUILT) and their LICENSE, the terminal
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

# The page's modules bundled into one, app.js, which index.html holds (below), so that the
# browser finds no more imports to ask for; and terminal.js, with the terminal's add-on,
# which app.js imports once the first program's module is in. Their whitespace and names stay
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

# The page's module and its two style sheets go into index.html, in place of the tags that
# name them, so that the first question needs one file besides the program's module: on a
# slow link the page's own round trip brings them, where they would take one more; and
# Firefox holds the program's fetch back while the page's style sheets load.
function(put_in_page tag file element start)
  file(READ ${SITE}/${file} text)
  string(TOLOWER "${text}" lower)
  string(FIND "${lower}" "</${element}" ends_early)
  string(FIND "${page}" "${tag}" at)
  if(NOT ends_early EQUAL -1 OR at EQUAL -1)
    message(FATAL_ERROR "${file} cannot go into index.html in place of ${tag}")
  endif()
  string(REPLACE "${tag}" "${start}\n${text}</${element}>" page "${page}")
  set(page "${page}" PARENT_SCOPE)
  file(REMOVE ${SITE}/${file})
endfunction()
file(READ ${SITE}/index.html page)
put_in_page("<link rel=\"stylesheet\" href=\"vendor/xterm/xterm.css\">" vendor/xterm/xterm.css style "<style>")
put_in_page("<link rel=\"stylesheet\" href=\"style.css\">" style.css style "<style>")
put_in_page("<script type=\"module\" src=\"app.js\"></script>" app.js script "<script type=\"module\">")
# The browser begins the program's fetch as it finds it: in the page's first packet, it saves
# a part of a round trip on a slow link.
string(FIND "${page}" "</script>" fetch_end)
if(fetch_end LESS 0 OR fetch_end GREATER 1450)
  message(FATAL_ERROR "index.html begins the program's fetch at byte ${fetch_end}, past its first packet (1460 bytes)")
endif()
file(WRITE ${SITE}/index.html "${page}")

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
