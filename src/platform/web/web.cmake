# The browser build: the same layers compiled by emscripten, with Bullet, SDL2 and
# SQLite built for WebAssembly by scripts/web-deps into KERBSIDE_WEB_DEPS, and the
# window, input and frame code of platform/desktop driven by the browser's frames
# (platform/web). Included from the top CMakeLists.txt under emcmake; see scripts/web.
set(KERBSIDE_WEB_DEPS "${CMAKE_BINARY_DIR}/deps/prefix" CACHE PATH
    "Where scripts/web-deps installed Bullet, SDL2 and SQLite for WebAssembly")
foreach(stamp bullet sdl2 sqlite)
  if(NOT EXISTS "${KERBSIDE_WEB_DEPS}/.${stamp}")
    message(FATAL_ERROR "${stamp} for WebAssembly is missing in ${KERBSIDE_WEB_DEPS}: run scripts/web-deps")
  endif()
endforeach()

# Header-only libraries from Debian, each folder on its own (not all of /usr/include,
# whose system headers are the host's, not emscripten's).
set(web_sysinc "${CMAKE_BINARY_DIR}/sysinc")
file(MAKE_DIRECTORY "${web_sysinc}")
foreach(lib glm nlohmann)
  if(NOT EXISTS "${web_sysinc}/${lib}")
    file(CREATE_LINK "/usr/include/${lib}" "${web_sysinc}/${lib}" SYMBOLIC)
  endif()
endforeach()

set(web_dir "${CMAKE_SOURCE_DIR}/src/platform/web")
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine
                    # clang finds a little dead code that g++ does not; said, not fatal
                    -Wno-error=unused-private-field -Wno-error=unused-variable
                    -Wno-error=unused-const-variable "SHELL:-include ${web_dir}/compat/web_compat.h")
add_link_options(-fexceptions)
include_directories(BEFORE SYSTEM "${web_dir}/compat")
include_directories(SYSTEM "${web_sysinc}" "${KERBSIDE_WEB_DEPS}/include"
                    "${KERBSIDE_WEB_DEPS}/include/bullet" "${KERBSIDE_WEB_DEPS}/include/SDL2"
                    /usr/include/stb)
add_compile_definitions(GLM_ENABLE_EXPERIMENTAL KERBSIDE_SOURCE_DIR="/")

kerbside_layer(kerbside_engine DIRS platform/core platform/services)
target_include_directories(kerbside_engine PUBLIC "${CMAKE_SOURCE_DIR}/src")
kerbside_build_id("emscripten-${CMAKE_CXX_COMPILER_VERSION}")
kerbside_layer(kerbside_sqlite DIRS platform/sqlite PUBLIC kerbside_engine)
kerbside_layer(kerbside_physics DIRS platform/physics PUBLIC kerbside_engine)
kerbside_layer(kerbside_render DIRS platform/render platform/ui PUBLIC kerbside_engine)
kerbside_layer(kerbside_audio DIRS platform/audio PUBLIC kerbside_engine)
kerbside_layer(kerbside_reload DIRS platform/reload PUBLIC kerbside_engine)
kerbside_layer(kerbside_scenario DIRS platform/scenario)
target_include_directories(kerbside_scenario PUBLIC "${CMAKE_SOURCE_DIR}/src")
kerbside_layer(kerbside_headless DIRS platform/headless PUBLIC kerbside_engine kerbside_scenario)
kerbside_layer(kerbside_levels DIRS platform/levels PUBLIC kerbside_engine)
kerbside_layer(kerbside_autopilot DIRS platform/autopilot PUBLIC kerbside_engine)
kerbside_layer(kerbside_desktop DIRS platform/desktop PUBLIC kerbside_engine)
kerbside_layer(kerbside_web DIRS platform/web PUBLIC kerbside_engine)
kerbside_layer(kerbside_game DIRS ambience cargo driving frontend parking state
               PUBLIC kerbside_engine)

set(web_layers kerbside_game kerbside_levels kerbside_autopilot kerbside_headless kerbside_scenario
               kerbside_reload kerbside_sqlite kerbside_physics kerbside_render kerbside_audio kerbside_desktop kerbside_web
               kerbside_engine)
# Its entry point sits in app/ beside the desktop's main: like it, it picks the
# runtime and plans the launch, so platform/web needs nothing above it.
add_executable(kerbside_web_page "${CMAKE_SOURCE_DIR}/src/app/web_main.cpp"
                                 "${CMAKE_SOURCE_DIR}/src/app/level_launch.cpp"
                                 "${CMAKE_SOURCE_DIR}/src/app/replay_file.cpp")
set_target_properties(kerbside_web_page PROPERTIES OUTPUT_NAME kerbside SUFFIX ".js")
foreach(layer ${web_layers})
  target_sources(kerbside_web_page PRIVATE $<TARGET_OBJECTS:${layer}>)
endforeach()
target_link_libraries(kerbside_web_page PRIVATE kerbside_engine
  "${KERBSIDE_WEB_DEPS}/lib/libBulletDynamics.a" "${KERBSIDE_WEB_DEPS}/lib/libBulletCollision.a"
  "${KERBSIDE_WEB_DEPS}/lib/libLinearMath.a" "${KERBSIDE_WEB_DEPS}/lib/libSDL2.a"
  "${KERBSIDE_WEB_DEPS}/lib/libsqlite3.a")

# The content folder and the interface's font (with its bold face, which the labels and
# titles are drawn in: the canvas looks for it beside the regular one), packaged once
# into kerbside.data and preloaded by the page before the game starts.
set(web_font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
set(web_font_bold /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
file(GLOB_RECURSE web_content CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/content/*")
set_property(TARGET kerbside_web_page APPEND PROPERTY LINK_DEPENDS ${web_content}
             "${web_dir}/web_library.js")
target_link_options(kerbside_web_page PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sFORCE_FILESYSTEM=1 -lidbfs.js -sEXIT_RUNTIME=0 -sMODULARIZE=0
  "SHELL:--js-library ${web_dir}/web_library.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  "SHELL:--preload-file ${web_font}@${web_font}"
  "SHELL:--preload-file ${web_font_bold}@${web_font_bold}"
  "-sEXPORTED_FUNCTIONS=['_main','_kerbside_web_command']"
  "-sEXPORTED_RUNTIME_METHODS=['ccall','cwrap','FS','IDBFS']")

# The page, beside kerbside.js, kerbside.wasm and kerbside.data.
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/index.html"
                   COMMAND ${CMAKE_COMMAND} -E copy "${web_dir}/index.html" "${CMAKE_BINARY_DIR}/index.html"
                   DEPENDS "${web_dir}/index.html")
add_custom_target(kerbside_web_html ALL DEPENDS "${CMAKE_BINARY_DIR}/index.html")
