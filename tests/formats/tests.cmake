# The editor with other programs' font files, end to end through the headless
# player: one ctest per case of editor.py.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/editor.py --glyphed none --list
  OUTPUT_VARIABLE GLYPHED_FORMATS_CASES OUTPUT_STRIP_TRAILING_WHITESPACE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/editor.py)
string(REPLACE "\n" ";" GLYPHED_FORMATS_CASES "${GLYPHED_FORMATS_CASES}")
foreach(c ${GLYPHED_FORMATS_CASES})
  add_test(NAME formats_editor_${c}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/editor.py --glyphed $<TARGET_FILE:glyphed> ${c})
  set_tests_properties(formats_editor_${c} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endforeach()
