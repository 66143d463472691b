# cmake -DSITE=DIR -DTEMPLATE=sw.js.in -P service_worker.cmake: writes DIR/sw.js, the service
# worker that caches every file of the site, its cache named by the files' contents (the
# SHA-256 of their names and digests), so that a new build replaces the cache. The file is
# rewritten only when it changes.
file(GLOB names RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM names sw.js sw.js.new)
list(SORT names)
set(digests "")
set(files "")
foreach(name ${names})
  if(IS_DIRECTORY ${SITE}/${name})
    continue()
  endif()
  file(SHA256 ${SITE}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  string(APPEND files "  '${name}',\n")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 version)
configure_file(${TEMPLATE} ${SITE}/sw.js.new @ONLY)
file(COPY_FILE ${SITE}/sw.js.new ${SITE}/sw.js ONLY_IF_DIFFERENT)
file(REMOVE ${SITE}/sw.js.new)
