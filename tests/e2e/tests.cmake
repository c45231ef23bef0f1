# End-to-end sessions of the editor through the headless player: one ctest
# per case of e2e.py, each run in a fresh temporary folder.
glyphed_script_cases(e2e ${CMAKE_CURRENT_LIST_DIR}/e2e.py)
# The same with the mouse: strokes, clicks, the wheel, the zoom.
glyphed_script_cases(mouse ${CMAKE_CURRENT_LIST_DIR}/mouse.py)
# The file list under the file prompts.
glyphed_script_cases(filelist ${CMAKE_CURRENT_LIST_DIR}/filelist.py)

# The same kind of session in the real window under Xvfb, typed by xdotool,
# compared with the headless screen. Not under the sanitizers: SDL and X
# bring their own leaks and timing.
add_test(NAME e2e_window_under_xvfb
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/xwindow.py --glyphed $<TARGET_FILE:glyphed>)
set_tests_properties(e2e_window_under_xvfb PROPERTIES LABELS no_sanitize SKIP_RETURN_CODE 77 TIMEOUT 120)

# Every other way the window ends (signals, the display lost) keeps the set.
add_test(NAME e2e_window_endings_under_xvfb
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/xendings.py --glyphed $<TARGET_FILE:glyphed>)
set_tests_properties(e2e_window_endings_under_xvfb PROPERTIES LABELS no_sanitize SKIP_RETURN_CODE 77 TIMEOUT 180)
