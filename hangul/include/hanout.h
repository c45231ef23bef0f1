// Text output: fonts, composition, strings, attributes.
#pragma once

#include <cstdint>

// ---- Syllable composition tables -------------------------------------
extern const uint8_t _commoncodeindex[3][32];
extern const uint8_t (*_codeindex)[32];
extern const uint8_t _fontindex10x4x4[3][2][22];

// ---- Character functions ---------------------------------------------
int16_t _hputch16x16(uint8_t code1, uint8_t code2, int16_t x, int16_t y);
int16_t _eputch8x16(uint8_t code, int16_t x, int16_t y);
