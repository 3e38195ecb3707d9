# The browser build (Emscripten; scripts/web.sh drives it). Emscripten's ports download and cannot be used
# here, so SQLite and Bullet are compiled from the sources scripts/web.sh unpacks into GAME_WEB_DEPS, the
# header-only libraries come from the machine's own headers, and the window, input, sound and storage sit on
# Emscripten's html5, WebGL2, OpenAL and IDBFS libraries.
set(GAME_WEB_DEPS "${CMAKE_BINARY_DIR}/../deps" CACHE PATH "Unpacked SQLite and Bullet sources")
set(GAME_WEB_OUT "${CMAKE_BINARY_DIR}/../web" CACHE PATH "Where the page, script, wasm and data go")

# Size matters more than the last percent of speed for a download. The engine's fault boundary catches
# exceptions, so they are on, as WebAssembly's own (smaller and faster than the JavaScript kind).
add_compile_options(-Os -fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# Header-only libraries from the host: a folder of links to just those headers, so no host system header
# can shadow Emscripten's own libc.
set(WEB_HOST_INCLUDE "${CMAKE_BINARY_DIR}/host-include")
file(MAKE_DIRECTORY ${WEB_HOST_INCLUDE})
foreach(dir nlohmann glm fmt stb)
  if(NOT EXISTS ${WEB_HOST_INCLUDE}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${WEB_HOST_INCLUDE}/${dir} SYMBOLIC)
  endif()
endforeach()
add_library(web_headers INTERFACE)
target_include_directories(web_headers SYSTEM INTERFACE ${CMAKE_SOURCE_DIR}/cmake/web-include ${WEB_HOST_INCLUDE})
target_compile_definitions(web_headers INTERFACE FMT_HEADER_ONLY)

# SQLite: the amalgamation, single-threaded, without the parts the store does not use.
add_library(web_sqlite STATIC ${GAME_WEB_DEPS}/sqlite/sqlite3.c)
target_include_directories(web_sqlite SYSTEM PUBLIC ${GAME_WEB_DEPS}/sqlite)
target_compile_definitions(web_sqlite PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DEFAULT_MEMSTATUS=0
  SQLITE_OMIT_DEPRECATED SQLITE_OMIT_SHARED_CACHE SQLITE_DQS=0)
target_compile_options(web_sqlite PRIVATE -w)

# Bullet: the three libraries the physics world uses, as the desktop builds compile them.
include(${CMAKE_SOURCE_DIR}/cmake/Bullet.cmake)
add_bullet_libraries(${GAME_WEB_DEPS}/bullet/src)

# The game: every source but the desktop's window, its entry point and the command-line runner's main.
file(GLOB_RECURSE WEB_GAME_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
list(FILTER WEB_GAME_SRC EXCLUDE REGEX "/src/platform/backend/desktop/|/src/app/desktop/|/src/app/main\\.cpp$")
add_executable(runner ${WEB_GAME_SRC})
target_include_directories(runner PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(runner PRIVATE GAME_ASSET_DIR="/assets" HAVE_ENGINE_OPENAL=1 HAVE_ENGINE_WINDOW=1)
target_link_libraries(runner PRIVATE web_headers web_sqlite BulletDynamics)
if(GAME_WERROR)
  target_compile_options(runner PRIVATE -Werror)
endif()

set(WEB_SHELL ${CMAKE_SOURCE_DIR}/web)
target_link_options(runner PRIVATE
  -Os
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sENVIRONMENT=web
  -sEXPORTED_FUNCTIONS=_main,_web_pagehide,_web_profile_ready,_web_audio,_web_locate,_web_replay_loaded,_web_replay_text,_web_pilot_actions,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=ccall
  -sMINIFY_HTML=0
  -lopenal -lidbfs.js
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--exclude-file *README.md"
  "SHELL:--exclude-file *.ttf")  # text is drawn from the baked atlas; the fonts are only its source
set_target_properties(runner PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${GAME_WEB_OUT} SUFFIX ".js")
# The page and its companions are copied, stamped and compressed at every build (the `page` target).
file(GLOB WEB_PAGE_FILES CONFIGURE_DEPENDS ${WEB_SHELL}/*)
add_custom_target(page ALL
  COMMAND ${CMAKE_COMMAND} -DSHELL=${WEB_SHELL} -DOUT=${GAME_WEB_OUT} -DROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/WebPage.cmake
  DEPENDS runner ${WEB_PAGE_FILES} ${CMAKE_SOURCE_DIR}/cmake/WebPage.cmake ${CMAKE_SOURCE_DIR}/scripts/web-serve.mjs
  VERBATIM)

# (The page, its scripts, the manifest, the icons and the service worker sit beside the script. The worker's
# cache name carries a digest of what it caches, so a new build replaces the old cache; each file that
# shrinks gets a brotli and a gzip copy beside it.)
