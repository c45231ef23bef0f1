# The editor with other programs' font files, end to end through the headless
# player: one ctest per case of editor.py.
glyphed_script_cases(formats_editor ${CMAKE_CURRENT_LIST_DIR}/editor.py TIMEOUT 300)
