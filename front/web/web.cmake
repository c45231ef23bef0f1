# The wasm build's front-end, on the same targets as the native build (so
# the same include folders and layer checks): the page, or the headless
# player for node (flavour.cmake says which). No tests, no SDL, no libpng,
# no zlib (gzip comes from the browser or node).
set(WEB ${CMAKE_SOURCE_DIR}/front/web)
set(FRONT ${CMAKE_SOURCE_DIR}/front)

if(GLYPHED_WEB STREQUAL "page")
  # The page's folder holds only what a static web server hosts.
  set(GLYPHED_WEB_OUT ${CMAKE_SOURCE_DIR}/build-web CACHE PATH "The page's static folder")
  add_executable(glyphed_web ${FRONT}/web.cpp ${FRONT}/keymap.cpp)
  target_include_directories(glyphed_web PRIVATE ${FRONT})
  target_link_libraries(glyphed_web PRIVATE app hangul pchost)
  set_target_properties(glyphed_web PROPERTIES OUTPUT_NAME glyphed SUFFIX ".js"
                        RUNTIME_OUTPUT_DIRECTORY ${GLYPHED_WEB_OUT})
  target_link_options(glyphed_web PRIVATE
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sENVIRONMENT=web
    -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=33554432 -sTOTAL_STACK=1048576
    -sEXPORTED_RUNTIME_METHODS=FS,stringToUTF8,UTF8ToString -sFORCE_FILESYSTEM -lidbfs.js)
  foreach(f index.html page.js)
    configure_file(${WEB}/${f} ${GLYPHED_WEB_OUT}/${f} COPYONLY)
  endforeach()
  file(GLOB WEB_FONTS ${CMAKE_SOURCE_DIR}/fonts/*.FNT)
  file(COPY ${WEB_FONTS} DESTINATION ${GLYPHED_WEB_OUT}/fonts)
else()
  add_executable(glyphed_node ${FRONT}/host_main.cpp ${FRONT}/player.cpp ${FRONT}/options.cpp
                 ${FRONT}/window_wasm.cpp)
  target_link_libraries(glyphed_node PRIVATE keyscript convert app hangul pchost formats_host)
  set_target_properties(glyphed_node PROPERTIES OUTPUT_NAME glyphed-node SUFFIX ".js")
  target_link_options(glyphed_node PRIVATE --pre-js ${WEB}/node_env.js -fexceptions -sENVIRONMENT=node -sNODERAWFS
    -sEXIT_RUNTIME -sSINGLE_FILE -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=33554432 -sTOTAL_STACK=1048576)
endif()
