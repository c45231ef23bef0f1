# The page in headless Chromium against the headless player under node. The
# wasm builds come from `make web` (build-web/); without them, or without
# chromium, the test is skipped.
add_executable(script_keys ${CMAKE_CURRENT_LIST_DIR}/tool/script_keys.cpp)
target_link_libraries(script_keys PRIVATE pcfront)
set(GLYPHED_WEB_DIR ${CMAKE_SOURCE_DIR}/build-web CACHE PATH "The wasm builds for the browser test")
add_test(NAME web_page_in_chromium
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/browser.py --glyphed ${GLYPHED_WEB_DIR}/glyphed-node.js
          --script-keys $<TARGET_FILE:script_keys> --web ${GLYPHED_WEB_DIR})
set_tests_properties(web_page_in_chromium PROPERTIES LABELS no_sanitize SKIP_RETURN_CODE 77 TIMEOUT 300)
