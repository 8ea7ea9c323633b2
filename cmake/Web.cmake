# The browser build (`make web`): configured through emcmake into build-web/, never by the
# desktop configure. Compiles the engine core, the game and the scene unchanged, with the
# browser back end in engine/web/ and the page in web/.

# The page goes to NUMBRICK_WEB_OUTPUT (make web: build-web/site/, with this tree in
# build-web/cmake/), so that folder holds only what a web server needs.
set(NUMBRICK_WEB_OUTPUT ${CMAKE_BINARY_DIR} CACHE PATH "Where index.html, numbrick.js and numbrick.wasm go")

# No tail calls (-mtail-call): browsers without them (Safari before 18.2) must run the one
# module. The routines' awaiters resume through the engine's queue, never by symmetric
# transfer, so no coroutine needs a guaranteed tail call. This toolchain's library has the
# coroutine types only as experimental (see engine/CoroutineShim.hpp).
add_compile_options(-Wno-deprecated-experimental-coroutine)

# nlohmann json from the Debian package, through a private folder: all of /usr/include
# would shadow the toolchain's own C library headers.
find_path(NUMBRICK_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(web_include ${CMAKE_BINARY_DIR}/include)
file(COPY ${NUMBRICK_JSON_INCLUDE}/nlohmann DESTINATION ${web_include})

# The same layers as the desktop build, with the browser back end in place of the window,
# the raster renderer and the file store.
include(${CMAKE_SOURCE_DIR}/cmake/Layers.cmake)
numbrick_layer(engine NAMESPACE engine DIRS engine FLAT)
target_include_directories(numbrick_engine SYSTEM PUBLIC ${web_include})
numbrick_layer(webengine NAMESPACE engine DIRS engine/web DEPS engine)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${web_include})
numbrick_game_layers()

set(web_js_library ${CMAKE_SOURCE_DIR}/engine/web/library.js)
set(web_pre_js ${CMAKE_SOURCE_DIR}/web/boot.js)
add_executable(numbrick ${CMAKE_SOURCE_DIR}/web/main.cpp)
target_link_libraries(numbrick PRIVATE numbrick_scene numbrick_webengine)
target_link_options(numbrick PRIVATE
  --js-library=${web_js_library}
  --pre-js=${web_pre_js}
  -sENVIRONMENT=web
  -sFILESYSTEM=0
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=33554432
  -sTOTAL_STACK=1048576
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString
)
set_target_properties(numbrick PROPERTIES
  OUTPUT_NAME numbrick
  SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${NUMBRICK_WEB_OUTPUT}
  LINK_DEPENDS "${web_js_library};${web_pre_js}")

# The page itself, its manifest and icons (web/icons/ holds what numbrick-icon --web draws),
# and the service worker, the page and the worker stamped with the build's content hash.
set(web_icons icon-192.png icon-512.png icon-maskable-512.png)
set(web_icon_files "")
foreach(icon IN LISTS web_icons)
  list(APPEND web_icon_files ${CMAKE_SOURCE_DIR}/web/icons/${icon})
endforeach()
add_custom_command(
  OUTPUT ${NUMBRICK_WEB_OUTPUT}/index.html ${NUMBRICK_WEB_OUTPUT}/sw.js
         ${NUMBRICK_WEB_OUTPUT}/manifest.webmanifest
  COMMAND ${CMAKE_COMMAND} -E make_directory ${NUMBRICK_WEB_OUTPUT}/icons
  COMMAND ${CMAKE_COMMAND} -E copy ${web_icon_files} ${NUMBRICK_WEB_OUTPUT}/icons/
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest ${NUMBRICK_WEB_OUTPUT}/
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DOUT=${NUMBRICK_WEB_OUTPUT} -P ${CMAKE_SOURCE_DIR}/cmake/WebStamp.cmake
  DEPENDS numbrick $<TARGET_FILE:numbrick> ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/sw.js
          ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest ${web_icon_files} ${CMAKE_SOURCE_DIR}/cmake/WebStamp.cmake)
# Precompressed copies of the module and its script (gzip and brotli), for servers that send
# them to browsers that take them (make serve does; the README says how others can).
find_program(NUMBRICK_NODE node REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(web_compressed "")
foreach(f numbrick.js numbrick.wasm)
  list(APPEND web_compressed ${NUMBRICK_WEB_OUTPUT}/${f}.gz ${NUMBRICK_WEB_OUTPUT}/${f}.br)
endforeach()
add_custom_command(
  OUTPUT ${web_compressed}
  COMMAND ${NUMBRICK_NODE} ${CMAKE_SOURCE_DIR}/web/compress.mjs ${NUMBRICK_WEB_OUTPUT}/numbrick.js
          ${NUMBRICK_WEB_OUTPUT}/numbrick.wasm
  DEPENDS numbrick $<TARGET_FILE:numbrick> ${CMAKE_SOURCE_DIR}/web/compress.mjs)
add_custom_target(numbrick_page ALL DEPENDS ${NUMBRICK_WEB_OUTPUT}/index.html ${web_compressed})
