/* The GFX font structures as the Arduino graphics library describes them
 * (its newer fonts, 16-bit codes), for compiling and decoding our exports. */
#ifndef TEST_GFXFONT_H
#define TEST_GFXFONT_H
#include <stdint.h>
typedef struct {
    uint16_t bitmapOffset;
    uint8_t width, height;
    uint8_t xAdvance;
    int8_t xOffset, yOffset;
} GFXglyph;
typedef struct {
    uint8_t *bitmap;
    GFXglyph *glyph;
    uint16_t first, last;
    uint8_t yAdvance;
} GFXfont;
#endif
