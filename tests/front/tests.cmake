# The editor binary's command line and one short headless run.
set(front_check ${CMAKE_CURRENT_LIST_DIR}/run_check.cmake)
add_test(NAME front_help
  COMMAND ${CMAKE_COMMAND} -DCMD=$<TARGET_FILE:glyphed> -DARGS=--help -DRC=0
    "-DOUT=--headless.*--script.*--adapter.*ega-mono.*--heap.*--timeout.*--scale.*--phosphor.*--help"
    -P ${front_check})
add_test(NAME front_bad_option
  COMMAND ${CMAKE_COMMAND} -DCMD=$<TARGET_FILE:glyphed> "-DARGS=--scale|0" -DRC=2
    "-DERR=^glyphed: bad value '0' for --scale [^\n]*\n$" -P ${front_check})
add_test(NAME front_headless_alt_x
  COMMAND ${CMAKE_COMMAND} -DCMD=$<TARGET_FILE:glyphed>
    "-DARGS=--headless|--script|${CMAKE_CURRENT_LIST_DIR}/alt_x.txt|--timeout|5" -DRC=1 "-DERR=^$"
    -P ${front_check})
# Set-up that takes long (a large heap to clear) is not a program that spins:
# the host-time watchdog starts only with the program.
add_test(NAME front_headless_large_heap
  COMMAND ${CMAKE_COMMAND} -DCMD=$<TARGET_FILE:glyphed>
    "-DARGS=--headless|--heap|1073741824|--script|${CMAKE_CURRENT_LIST_DIR}/alt_x.txt" -DRC=1 "-DERR=^$"
    -P ${front_check})
# A script that is not a regular file: one line and exit 2, never a wait.
add_test(NAME front_script_folder
  COMMAND ${CMAKE_COMMAND} -DCMD=$<TARGET_FILE:glyphed>
    "-DARGS=--headless|--script|${CMAKE_CURRENT_LIST_DIR}" -DRC=2
    "-DERR=^glyphed: script [^\n]* is not a regular file\n$" -P ${front_check})
add_test(NAME front_script_fifo
  COMMAND ${CMAKE_COMMAND} -DCMD=$<TARGET_FILE:glyphed> -DFIFO=${CMAKE_CURRENT_BINARY_DIR}/front_script.fifo
    "-DARGS=--headless|--script|${CMAKE_CURRENT_BINARY_DIR}/front_script.fifo" -DRC=2
    "-DERR=^glyphed: script [^\n]* is not a regular file\n$" -P ${front_check})
# make run: the editor's exit code 1 (a normal quit) is success, any other
# code fails the target. A stand-in program; the build is taken as done.
add_test(NAME front_make_run_quit
  COMMAND ${CMAKE_COMMAND} -DCMD=make "-DARGS=-s|-C|${CMAKE_SOURCE_DIR}|-o|build|run|GLYPHED=false" -DRC=0
    "-DERR=^$" -P ${front_check})
add_test(NAME front_make_run_failure
  COMMAND ${CMAKE_COMMAND} -DCMD=make "-DARGS=-s|-C|${CMAKE_SOURCE_DIR}|-o|build|run|GLYPHED=sh -c 'exit 3'"
    -DRC=2 "-DERR=Error 3" -P ${front_check})
set_tests_properties(front_help front_bad_option front_headless_alt_x front_headless_large_heap
  front_script_folder front_script_fifo front_make_run_quit front_make_run_failure PROPERTIES TIMEOUT 60)

# Where the real window opens under Xvfb, at several screen sizes. Not under
# the sanitizers: SDL and X bring their own leaks and timing.
add_test(NAME front_window_placement_under_xvfb
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/window_place.py --glyphed $<TARGET_FILE:glyphed>)
set_tests_properties(front_window_placement_under_xvfb PROPERTIES LABELS no_sanitize SKIP_RETURN_CODE 77 TIMEOUT 120)
