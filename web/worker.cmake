# Writes SITE/worker.js from TEMPLATE: the site's files (all but the worker), each with the
# first 16 hex digits of its SHA-256, and a version made of them. Run by assemble-site.cmake,
# and alone on a site changed by hand:
#   cmake -DSITE=web/site -DTEMPLATE=web/page/worker.js.in -P web/worker.cmake
file(GLOB_RECURSE names RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM names worker.js)
list(SORT names)
set(entries "")
set(digests "")
foreach(name IN LISTS names)
  file(SHA256 ${SITE}/${name} digest)
  string(SUBSTRING ${digest} 0 16 digest)
  string(APPEND entries "\n  [\"${name}\", \"${digest}\"],")
  string(APPEND digests "${name} ${digest}\n")
endforeach()
set(SITE_FILES "[${entries}\n]")
string(SHA256 SITE_VERSION "${digests}")
string(SUBSTRING ${SITE_VERSION} 0 16 SITE_VERSION)
configure_file(${TEMPLATE} ${SITE}/worker.js @ONLY)
