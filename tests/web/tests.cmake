# The page in headless Chromium against the headless player under node. The
# wasm builds come from `make web` (the page in build-web/, the player in
# build-wasm/); without them, or without chromium, the test is skipped.
add_executable(script_keys ${CMAKE_CURRENT_LIST_DIR}/tool/script_keys.cpp)
target_link_libraries(script_keys PRIVATE keyscript)
add_test(NAME web_page_in_chromium
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/browser.py --glyphed ${CMAKE_SOURCE_DIR}/build-wasm/glyphed-node.js
          --script-keys $<TARGET_FILE:script_keys> --web ${CMAKE_SOURCE_DIR}/build-web)
set_tests_properties(web_page_in_chromium PROPERTIES LABELS no_sanitize SKIP_RETURN_CODE 77 TIMEOUT 300)
