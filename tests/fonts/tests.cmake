# The committed font files: the generator, run on the installed Unifont, must
# give them back byte for byte, and the Hangul jamo sets must compose
# Unifont's syllables closely enough through the library.
set(GLYPHED_UNIFONT_HEX /usr/share/unifont/unifont.hex)

add_test(NAME fonts_reproducible
  COMMAND ${CMAKE_COMMAND} -DFONTGEN=$<TARGET_FILE:fontgen> -DHEX=${GLYPHED_UNIFONT_HEX}
          -DOUT=${CMAKE_BINARY_DIR}/fonts_reproducible.tmp -DFONTS=${CMAKE_SOURCE_DIR}/fonts
          -P ${CMAKE_CURRENT_LIST_DIR}/reproduce.cmake)

add_test(NAME fonts_hangul_fit
  COMMAND ${CMAKE_COMMAND} -DFONTCHECK=$<TARGET_FILE:fontcheck> -DHEX=${GLYPHED_UNIFONT_HEX}
          -DFONT=${CMAKE_SOURCE_DIR}/fonts/HANKOP.FNT
          -P ${CMAKE_CURRENT_LIST_DIR}/fit.cmake)
