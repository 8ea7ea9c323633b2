# The browser build (`make web`): configured through emcmake into build-web/, never by the
# desktop configure. Compiles the engine core, the game and the scene unchanged, with the
# browser back end in engine/web/ and the page in web/.

# The page goes to NUMBRICK_WEB_OUTPUT (make web: build-web/, with this tree in
# build-web/.cmake), so that folder holds only what a web server needs.
set(NUMBRICK_WEB_OUTPUT ${CMAKE_BINARY_DIR} CACHE PATH "Where index.html, numbrick.js and numbrick.wasm go")

# This toolchain needs tail calls at every optimisation level above -O0, and its library
# has the coroutine types only as experimental (see engine/web/CoroutineShim.hpp).
add_compile_options(-mtail-call -Wno-deprecated-experimental-coroutine)
add_link_options(-mtail-call)

# nlohmann json from the Debian package, through a private folder: all of /usr/include
# would shadow the toolchain's own C library headers.
find_path(NUMBRICK_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(web_include ${CMAKE_BINARY_DIR}/include)
file(COPY ${NUMBRICK_JSON_INCLUDE}/nlohmann DESTINATION ${web_include})

# engine/ core, less the desktop back ends that live beside it (file store, data folder).
file(GLOB web_engine_src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/*.cpp)
list(FILTER web_engine_src EXCLUDE REGEX ".*/engine/(SqlitePrefStore|DataDir)\\.cpp$")
file(GLOB_RECURSE web_backend_src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/web/*.cpp)
add_library(numbrick_engine STATIC ${web_engine_src} ${web_backend_src})
target_include_directories(numbrick_engine PUBLIC ${CMAKE_SOURCE_DIR})
target_include_directories(numbrick_engine SYSTEM PUBLIC ${web_include})

set(web_game_src)
foreach(dir core games input ui services sdk)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(APPEND web_game_src ${found})
endforeach()
add_library(numbrick_game STATIC ${web_game_src})
target_link_libraries(numbrick_game PUBLIC numbrick_engine)

# The scene from app/, less the desktop program: a file is left out when it, or an app/
# header it includes (followed through app/ headers), names a desktop back end, the driver
# or the desktop stores. So new scene files come in by themselves and window code stays out.
set(web_desktop_include "#include \"(engine/(sdl|headless)/|tools/|engine/(SqlitePrefStore|DataDir)\\.hpp)")
function(numbrick_desktop_only file out)
  set(todo ${file})
  set(seen)
  while(todo)
    list(POP_FRONT todo current)
    if(current IN_LIST seen OR NOT EXISTS ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    file(READ ${current} text)
    if(text MATCHES "${web_desktop_include}" OR text MATCHES "int main\\(")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    string(REGEX MATCHALL "#include \"app/[A-Za-z0-9_]+\\.hpp\"" deps "${text}")
    get_filename_component(base ${current} NAME_WLE)
    get_filename_component(dir ${current} DIRECTORY)
    list(APPEND todo ${dir}/${base}.hpp)
    foreach(d IN LISTS deps)
      string(REGEX REPLACE "#include \"(app/[A-Za-z0-9_]+\\.hpp)\"" "${CMAKE_SOURCE_DIR}/\\1" path "${d}")
      list(APPEND todo ${path})
    endforeach()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

file(GLOB app_candidates CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/*.cpp)
set(web_app_src)
foreach(f IN LISTS app_candidates)
  numbrick_desktop_only(${f} desktop)
  if(NOT desktop)
    list(APPEND web_app_src ${f})
  endif()
endforeach()
message(STATUS "web: scene files from app/: ${web_app_src}")

set(web_js_library ${CMAKE_SOURCE_DIR}/engine/web/library.js)
set(web_pre_js ${CMAKE_SOURCE_DIR}/web/boot.js)
add_executable(numbrick ${web_app_src} ${CMAKE_SOURCE_DIR}/web/main.cpp)
target_link_libraries(numbrick PRIVATE numbrick_game)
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
