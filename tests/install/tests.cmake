# The program as it starts and as it is installed: one ctest per case of
# install.py. Building the Debian package and installing a tree are not
# repeated under the sanitizers.
execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/install.py --list
  OUTPUT_VARIABLE GLYPHED_INSTALL_CASES OUTPUT_STRIP_TRAILING_WHITESPACE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/install.py)
string(REPLACE "\n" ";" GLYPHED_INSTALL_CASES "${GLYPHED_INSTALL_CASES}")
foreach(c ${GLYPHED_INSTALL_CASES})
  add_test(NAME install_${c}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/install.py
      --source ${CMAKE_SOURCE_DIR} --build ${CMAKE_BINARY_DIR} ${c})
  set_tests_properties(install_${c} PROPERTIES TIMEOUT 300)
endforeach()
set_tests_properties(install_install_tree install_deb PROPERTIES LABELS no_sanitize)
set_tests_properties(install_deb PROPERTIES TIMEOUT 1200 RUN_SERIAL FALSE)
