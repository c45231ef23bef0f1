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
set_tests_properties(front_help front_bad_option front_headless_alt_x PROPERTIES TIMEOUT 60)
