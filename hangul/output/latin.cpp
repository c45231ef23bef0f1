// Single-byte characters and the two public character calls.
#include "hangul.h"

int16_t _eputch8x16(uint8_t code, int16_t x, int16_t y) {
    (void)code, (void)x, (void)y;
    return -1;
}
