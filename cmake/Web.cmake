# The browser build (`make web`): configured through emcmake into build-web/, never by the
# desktop configure. Compiles the engine core, the game and the scene unchanged, with the
# browser back end in engine/web/ and the page in web/.

# The page goes to NUMBRICK_WEB_OUTPUT (make web: build-web/site/, with this tree in
# build-web/cmake/), so that folder holds only what a web server needs.
set(NUMBRICK_WEB_OUTPUT ${CMAKE_BINARY_DIR} CACHE PATH "Where index.html, numbrick.js and numbrick.wasm go")

# This toolchain needs tail calls at every optimisation level above -O0, and its library
# has the coroutine types only as experimental (see engine/CoroutineShim.hpp).
add_compile_options(-mtail-call -Wno-deprecated-experimental-coroutine)
add_link_options(-mtail-call)

# nlohmann json from the Debian package, through a private folder: all of /usr/include
# would shadow the toolchain's own C library headers.
find_path(NUMBRICK_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(web_include ${CMAKE_BINARY_DIR}/include)
file(COPY ${NUMBRICK_JSON_INCLUDE}/nlohmann DESTINATION ${web_include})

# The same layers as the desktop build, with the browser back end in place of the window,
# the raster renderer and the file store.
include(${CMAKE_SOURCE_DIR}/cmake/Layers.cmake)
numbrick_layer(engine DIRS engine FLAT)
target_include_directories(numbrick_engine SYSTEM PUBLIC ${web_include})
numbrick_layer(webengine DIRS engine/web DEPS engine)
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

# The page itself.
add_custom_command(
  OUTPUT ${NUMBRICK_WEB_OUTPUT}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/index.html ${NUMBRICK_WEB_OUTPUT}/index.html
  DEPENDS ${CMAKE_SOURCE_DIR}/web/index.html)
add_custom_target(numbrick_page ALL DEPENDS ${NUMBRICK_WEB_OUTPUT}/index.html)
