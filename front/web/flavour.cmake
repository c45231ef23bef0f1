# Which wasm build this folder holds (emcmake cmake -DGLYPHED_WEB=...), and
# what every target of it is compiled with:
#  - page: with the page's front-end, into a static folder for the browser.
#    Asyncify lets the program's polling loops sleep in the browser;
#    exceptions stay off so that it may sleep anywhere (the program ends
#    through the front-end's ending()).
#  - node: the headless player as glyphed-node.js, on the host's files (the
#    browser test's reference and the benchmark's). It never sleeps, so it
#    needs no Asyncify and keeps its exceptions.
set(GLYPHED_WEB node CACHE STRING "The wasm build: page or node")
set_property(CACHE GLYPHED_WEB PROPERTY STRINGS page node)
if(GLYPHED_WEB STREQUAL "page")
  add_compile_definitions(GLYPHED_SOURCE_FONTS="/fonts" GLYPHED_PAGE)
elseif(GLYPHED_WEB STREQUAL "node")
  add_compile_definitions(GLYPHED_SOURCE_FONTS="${CMAKE_SOURCE_DIR}/fonts")
  add_compile_options(-fexceptions)
else()
  message(FATAL_ERROR "GLYPHED_WEB is page or node, not '${GLYPHED_WEB}'")
endif()
