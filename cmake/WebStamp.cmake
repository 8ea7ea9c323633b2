# Run by the web build after the module links: the build's content hash (of every file the
# page serves but the page itself) into the service worker and the page, so a new build is
# a new worker; and each served file's SHA-256 into the worker, which takes a file the
# browser already holds (the page just loaded it) once it has this build's bytes.
# cmake -DSOURCE=... -DOUT=... -P WebStamp.cmake
set(hashed numbrick.js numbrick.wasm manifest.webmanifest
    icons/icon-192.png icons/icon-512.png icons/icon-maskable-512.png)
set(all "")
set(files "")
foreach(f IN LISTS hashed)
  file(SHA256 ${OUT}/${f} h)
  string(APPEND all "${f} ${h}\n")
  string(APPEND files ", '${f}': '${h}'")
endforeach()
file(READ ${SOURCE}/web/index.html page)
string(APPEND all "index.html ${page}")
string(SHA256 build "${all}")
string(SUBSTRING ${build} 0 16 NUMBRICK_BUILD)
configure_file(${SOURCE}/web/index.html ${OUT}/index.html @ONLY)
file(SHA256 ${OUT}/index.html h)
set(NUMBRICK_FILES "{ './': '${h}'${files} }")
configure_file(${SOURCE}/web/sw.js ${OUT}/sw.js @ONLY)
