# The layers as the build sees them. A probe is one source in the build
# tree that includes one header with the include folders of app/ or
# hangul/ and of what they link; it is built only by the check, which
# expects the platform's inner headers, the front-ends', the converter's and
# the formats' own (all but fontfile.h) not to be found there, and pc.h to be.
set(layer_probes)
foreach(layer app hangul)
  foreach(header pc.h machine.h devices.h keymap.h window.h player.h convert.h formats.h internal.h hgc.h)
    if(layer STREQUAL "hangul" AND header STREQUAL "hgc.h")
      continue()  # the driver's own header, found beside its sources
    endif()
    string(MAKE_C_IDENTIFIER "${layer}_${header}" id)
    set(src ${CMAKE_BINARY_DIR}/layer_probes/${id}.cpp)
    file(CONFIGURE OUTPUT ${src} CONTENT "#include \"${header}\"\n")
    add_library(probe_${id} OBJECT EXCLUDE_FROM_ALL ${src})
    target_include_directories(probe_${id} PRIVATE $<TARGET_PROPERTY:${layer},INCLUDE_DIRECTORIES>)
    target_link_libraries(probe_${id} PRIVATE $<TARGET_PROPERTY:${layer},LINK_LIBRARIES>)
    list(APPEND layer_probes "probe_${id}=${header}")
  endforeach()
endforeach()
list(JOIN layer_probes "|" layer_probes)
add_test(NAME layers_include_boundary
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} "-DPROBES=${layer_probes}"
    -P ${CMAKE_CURRENT_LIST_DIR}/include_check.cmake)
set_tests_properties(layers_include_boundary PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)

# The library's layers at link level: device code uses nothing that text
# output or keyboard input defines, and text output nothing of keyboard
# input, but for the one edge that stays (inithan registering the fonts).
add_test(NAME layers_library_symbols
  COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DOBJECTS=$<JOIN:$<TARGET_OBJECTS:hangul>,|>"
    -P ${CMAKE_CURRENT_LIST_DIR}/symbols_check.cmake)

# The editor's floors, ground first: a file includes and calls only its own
# floor and those below, and no two files of a floor call each other.
set(editor_floors
  "ground=keyboard main_mouse areas"
  "set=main_ring main_undo main_title"
  "view=screen main_list dialog main_files main_size"
  "commands=main_edit main_jamo main_file main_preview main_recover commands"
  "loop=main")
list(JOIN editor_floors "|" editor_floors)
add_test(NAME layers_editor_floors
  COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DOBJECTS=$<JOIN:$<TARGET_OBJECTS:app>,|>" "-DFLOORS=${editor_floors}"
    -DSOURCE=${CMAKE_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/floors_check.cmake)
