# The wasm builds (emcmake cmake): the editor, the library and the stand-in
#  - with the page's front-end, into a static folder for the browser;
#  - with the headless player, as glyphed-node.js for node (the browser
#    test's reference and the benchmark's).
# No tests, no SDL, no libpng, no zlib (gzip comes from the browser or node). The page's folder (GLYPHED_WEB_OUT) holds only
# what a static web server hosts.
set(WEB ${CMAKE_SOURCE_DIR}/front/web)
set(FRONT ${CMAKE_SOURCE_DIR}/front)
set(GLYPHED_WEB_OUT ${CMAKE_SOURCE_DIR}/build-web CACHE PATH "The page's static folder")
# A file_wasm.cpp stands in for its file.cpp.
function(wasm_sources out)
  file(GLOB src CONFIGURE_DEPENDS ${ARGN})
  foreach(f ${src})
    if(f MATCHES "_wasm\\.cpp$")
      string(REPLACE "_wasm.cpp" ".cpp" replaced ${f})
      list(REMOVE_ITEM src ${replaced})
    endif()
  endforeach()
  set(${out} ${src} PARENT_SCOPE)
endfunction()
wasm_sources(WEB_PLATFORM_SRC ${CMAKE_SOURCE_DIR}/platform/*.cpp)
file(GLOB_RECURSE WEB_HANGUL_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/hangul/device/*.cpp
     ${CMAKE_SOURCE_DIR}/hangul/output/*.cpp ${CMAKE_SOURCE_DIR}/hangul/input/*.cpp)
file(GLOB WEB_APP_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/*.cpp)
wasm_sources(WEB_FORMATS_SRC ${CMAKE_SOURCE_DIR}/formats/*.cpp)
wasm_sources(WEB_JAMOFIT_SRC ${CMAKE_SOURCE_DIR}/jamofit/*.cpp)

# Each layer compiled on its own with the include folders the native build
# gives it, so a wasm build fails as the native one does on a header from
# the wrong floor. The page and the player differ in their definitions and
# exceptions, so each has its own set of layers.
set(S ${CMAKE_SOURCE_DIR})
function(web_layer flavour layer sources includes)
  add_library(${flavour}_${layer} OBJECT ${sources})
  target_include_directories(${flavour}_${layer} PRIVATE ${includes})
  target_compile_definitions(${flavour}_${layer} PRIVATE ${WEB_DEFS})
  target_compile_options(${flavour}_${layer} PRIVATE ${WEB_OPTS})
endfunction()
function(web_layers flavour)
  web_layer(${flavour} platform "${WEB_PLATFORM_SRC}" "${S}/platform/include;${S}/platform;${S}/codec")
  web_layer(${flavour} hangul "${WEB_HANGUL_SRC}" "${S}/hangul/include;${S}/platform/include;${S}/codec")
  web_layer(${flavour} formats "${WEB_FORMATS_SRC};${S}/codec/charset.cpp"
            "${S}/formats/include;${S}/formats;${S}/codec")
  web_layer(${flavour} jamofit "${WEB_JAMOFIT_SRC}" "${S}/jamofit;${S}/formats/include;${S}/formats;${S}/codec")
  web_layer(${flavour} app "${WEB_APP_SRC}"
            "${S}/app;${S}/hangul/include;${S}/platform/include;${S}/codec;${S}/formats/include;${S}/jamofit")
endfunction()
# What the front-ends and the converter see: every floor below them.
set(WEB_FRONT_INCLUDES ${FRONT} ${S}/convert ${S}/platform ${S}/platform/include ${S}/codec ${S}/hangul/include
    ${S}/formats ${S}/formats/include ${S}/jamofit)
set(LAYERS platform hangul formats jamofit app)

# The page. Asyncify lets the program's polling loops sleep in the browser;
# exceptions stay off so that it may sleep anywhere (the program ends
# through the front-end's ending()).
set(WEB_DEFS GLYPHED_SOURCE_FONTS="/fonts" GLYPHED_PAGE)
set(WEB_OPTS)
web_layers(page)
list(TRANSFORM LAYERS PREPEND "$<TARGET_OBJECTS:page_" OUTPUT_VARIABLE PAGE_OBJECTS)
list(TRANSFORM PAGE_OBJECTS APPEND ">")
add_executable(glyphed_web ${FRONT}/web.cpp ${FRONT}/keymap.cpp ${PAGE_OBJECTS})
target_include_directories(glyphed_web PRIVATE ${WEB_FRONT_INCLUDES})
target_compile_definitions(glyphed_web PRIVATE ${WEB_DEFS})
set_target_properties(glyphed_web PROPERTIES OUTPUT_NAME glyphed SUFFIX ".js"
                      RUNTIME_OUTPUT_DIRECTORY ${GLYPHED_WEB_OUT})
target_link_options(glyphed_web PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=33554432 -sTOTAL_STACK=1048576
  -sEXPORTED_RUNTIME_METHODS=FS,stringToUTF8,UTF8ToString -sFORCE_FILESYSTEM -lidbfs.js)

# The headless player under node, on the host's files. It never sleeps, so
# it needs no Asyncify and keeps its exceptions.
set(WEB_DEFS GLYPHED_SOURCE_FONTS="${CMAKE_SOURCE_DIR}/fonts" GLYPHED_VERSION="${PROJECT_VERSION}")
set(WEB_OPTS -fexceptions)
web_layers(node)
list(TRANSFORM LAYERS PREPEND "$<TARGET_OBJECTS:node_" OUTPUT_VARIABLE NODE_OBJECTS)
list(TRANSFORM NODE_OBJECTS APPEND ">")
add_executable(glyphed_node ${FRONT}/host_main.cpp ${FRONT}/player.cpp ${FRONT}/script.cpp ${FRONT}/options.cpp
               ${FRONT}/keymap.cpp ${FRONT}/window_wasm.cpp ${S}/convert/convert.cpp ${NODE_OBJECTS})
target_include_directories(glyphed_node PRIVATE ${WEB_FRONT_INCLUDES})
target_compile_definitions(glyphed_node PRIVATE ${WEB_DEFS})
target_compile_options(glyphed_node PRIVATE ${WEB_OPTS})
set_target_properties(glyphed_node PROPERTIES OUTPUT_NAME glyphed-node SUFFIX ".js")
target_link_options(glyphed_node PRIVATE --pre-js ${WEB}/node_env.js -fexceptions -sENVIRONMENT=node -sNODERAWFS -sEXIT_RUNTIME -sSINGLE_FILE
  -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=33554432 -sTOTAL_STACK=1048576)

foreach(f index.html page.js)
  configure_file(${WEB}/${f} ${GLYPHED_WEB_OUT}/${f} COPYONLY)
endforeach()
file(GLOB WEB_FONTS ${CMAKE_SOURCE_DIR}/fonts/*.FNT)
file(COPY ${WEB_FONTS} DESTINATION ${GLYPHED_WEB_OUT}/fonts)
