# The composer's test links the composer as a device would, with the pieces
# and a Latin font exported by the converter itself.
set(embedded_out ${CMAKE_BINARY_DIR}/embedded)
add_custom_command(OUTPUT ${embedded_out}/hankop_pieces.c ${embedded_out}/engkop.c
  COMMAND ${CMAKE_COMMAND} -E make_directory ${embedded_out}
  COMMAND $<TARGET_FILE:glyphed> convert --to c-hangul ${CMAKE_SOURCE_DIR}/fonts/HANKOP.FNT ${embedded_out}/hankop_pieces.c
  COMMAND $<TARGET_FILE:glyphed> convert --to c ${CMAKE_SOURCE_DIR}/fonts/ENGKOP.FNT ${embedded_out}/engkop.c
  DEPENDS glyphed ${CMAKE_SOURCE_DIR}/fonts/HANKOP.FNT ${CMAKE_SOURCE_DIR}/fonts/ENGKOP.FNT VERBATIM)
target_sources(test_embedded PRIVATE ${embedded_out}/hankop_pieces.c ${embedded_out}/engkop.c)
target_link_libraries(test_embedded PRIVATE hangul_compose)
# Every layout compiled as a device's toolchain would, and read back by
# decoders written from the layouts' own descriptions.
glyphed_script_cases(embedded ${CMAKE_SOURCE_DIR}/tests/embedded/embedded.py)
