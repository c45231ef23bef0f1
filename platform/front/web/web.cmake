# The wasm builds (emcmake cmake): the editor, the library and the stand-in
#  - with the page's front-end, into a static folder for the browser;
#  - with the headless player, as glyphed-node.js for node (the browser
#    test's reference and the benchmark's).
# No tests, no SDL, no libpng, no zlib (gzip comes from the browser or node). The page's folder (GLYPHED_WEB_OUT) holds only
# what a static web server hosts.
set(WEB ${CMAKE_SOURCE_DIR}/platform/front/web)
set(GLYPHED_WEB_OUT ${CMAKE_SOURCE_DIR}/build-web CACHE PATH "The page's static folder")
file(GLOB WEB_PLATFORM_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/*.cpp)
list(FILTER WEB_PLATFORM_SRC EXCLUDE REGEX ".*/png\\.cpp$")
file(GLOB_RECURSE WEB_HANGUL_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/hangul/device/*.cpp
     ${CMAKE_SOURCE_DIR}/hangul/output/*.cpp ${CMAKE_SOURCE_DIR}/hangul/input/*.cpp)
file(GLOB WEB_APP_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/*.cpp)
# A file_wasm.cpp stands in for its file.cpp.
file(GLOB WEB_FORMATS_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/formats/*.cpp)
file(GLOB WEB_FORMATS_WASM CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/formats/*_wasm.cpp)
foreach(w ${WEB_FORMATS_WASM})
  string(REPLACE "_wasm.cpp" ".cpp" replaced ${w})
  list(REMOVE_ITEM WEB_FORMATS_SRC ${replaced})
endforeach()
list(APPEND WEB_FORMATS_SRC ${CMAKE_SOURCE_DIR}/jamofit/jamofit.cpp ${CMAKE_SOURCE_DIR}/jamofit/exact_wasm.cpp ${CMAKE_SOURCE_DIR}/codec/charset.cpp)
list(APPEND WEB_APP_SRC ${WEB_FORMATS_SRC})
set(WEB_INCLUDES ${CMAKE_SOURCE_DIR}/platform ${CMAKE_SOURCE_DIR}/platform/include ${CMAKE_SOURCE_DIR}/codec
    ${CMAKE_SOURCE_DIR}/platform/front
    ${CMAKE_SOURCE_DIR}/hangul/include ${CMAKE_SOURCE_DIR}/app ${CMAKE_SOURCE_DIR}/formats
    ${CMAKE_SOURCE_DIR}/jamofit)

# (One include list for the whole program: the native build checks the layers.)

# The page. Asyncify lets the program's polling loops sleep in the browser;
# exceptions stay off so that it may sleep anywhere (the program ends
# through the front-end's ending()).
add_executable(glyphed_web ${CMAKE_SOURCE_DIR}/platform/front/web.cpp ${CMAKE_SOURCE_DIR}/platform/front/keymap.cpp
               ${WEB}/no_png.cpp ${WEB_PLATFORM_SRC} ${WEB_HANGUL_SRC} ${WEB_APP_SRC})
target_include_directories(glyphed_web PRIVATE ${WEB_INCLUDES})
target_compile_definitions(glyphed_web PRIVATE GLYPHED_SOURCE_FONTS="/fonts" GLYPHED_PAGE)
set_target_properties(glyphed_web PROPERTIES OUTPUT_NAME glyphed SUFFIX ".js"
                      RUNTIME_OUTPUT_DIRECTORY ${GLYPHED_WEB_OUT})
target_link_options(glyphed_web PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=33554432 -sTOTAL_STACK=1048576
  -sEXPORTED_RUNTIME_METHODS=FS,stringToUTF8,UTF8ToString -sFORCE_FILESYSTEM -lidbfs.js)

# The headless player under node, on the host's files. It never sleeps, so
# it needs no Asyncify and keeps its exceptions.
set(WEB_PLAYER_SRC ${CMAKE_SOURCE_DIR}/platform/front/player.cpp ${CMAKE_SOURCE_DIR}/platform/front/script.cpp
    ${CMAKE_SOURCE_DIR}/platform/front/options.cpp ${CMAKE_SOURCE_DIR}/platform/front/keymap.cpp
    ${CMAKE_SOURCE_DIR}/platform/front/convert.cpp)
add_executable(glyphed_node ${CMAKE_SOURCE_DIR}/platform/front/host_main.cpp ${WEB_PLAYER_SRC}
               ${WEB}/no_window.cpp ${WEB}/no_png.cpp ${WEB_PLATFORM_SRC} ${WEB_HANGUL_SRC} ${WEB_APP_SRC})
target_include_directories(glyphed_node PRIVATE ${WEB_INCLUDES})
target_compile_definitions(glyphed_node PRIVATE GLYPHED_SOURCE_FONTS="${CMAKE_SOURCE_DIR}/fonts" GLYPHED_VERSION="${PROJECT_VERSION}")
target_compile_options(glyphed_node PRIVATE -fexceptions)
set_target_properties(glyphed_node PROPERTIES OUTPUT_NAME glyphed-node SUFFIX ".js")
target_link_options(glyphed_node PRIVATE --pre-js ${WEB}/node_env.js -fexceptions -sENVIRONMENT=node -sNODERAWFS -sEXIT_RUNTIME -sSINGLE_FILE
  -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=33554432 -sTOTAL_STACK=1048576)

foreach(f index.html page.js)
  configure_file(${WEB}/${f} ${GLYPHED_WEB_OUT}/${f} COPYONLY)
endforeach()
file(GLOB WEB_FONTS ${CMAKE_SOURCE_DIR}/fonts/*.FNT)
file(COPY ${WEB_FONTS} DESTINATION ${GLYPHED_WEB_OUT}/fonts)
