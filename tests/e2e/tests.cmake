# End-to-end sessions of the editor through the headless player: one ctest
# per case of e2e.py, each run in a fresh temporary folder.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/e2e.py --glyphed none --list
  OUTPUT_VARIABLE GLYPHED_E2E_CASES OUTPUT_STRIP_TRAILING_WHITESPACE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/e2e.py)
string(REPLACE "\n" ";" GLYPHED_E2E_CASES "${GLYPHED_E2E_CASES}")
foreach(c ${GLYPHED_E2E_CASES})
  add_test(NAME e2e_${c}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/e2e.py --glyphed $<TARGET_FILE:glyphed> ${c})
  set_tests_properties(e2e_${c} PROPERTIES SKIP_RETURN_CODE 77)
endforeach()

# The same kind of session in the real window under Xvfb, typed by xdotool,
# compared with the headless screen. Not under the sanitizers: SDL and X
# bring their own leaks and timing.
add_test(NAME e2e_window_under_xvfb
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/xwindow.py --glyphed $<TARGET_FILE:glyphed>)
set_tests_properties(e2e_window_under_xvfb PROPERTIES LABELS no_sanitize SKIP_RETURN_CODE 77 TIMEOUT 120)
