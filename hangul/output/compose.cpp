// Two-byte characters: graphic, symbol, hanja and composed syllables.
#include "hangul.h"

int16_t _hputch16x16(uint8_t code1, uint8_t code2, int16_t x, int16_t y) {
    (void)code1, (void)code2, (void)x, (void)y;
    return -1;
}
