// Hercules frame buffer: pixels, lines, bars, and the far byte movers used
// to assemble glyphs.
#include "hgc.h"

void HGC_hputpixel(int16_t x, int16_t y, int16_t colour) {
    HGC_merge(HGC_fb(), HGC_addr(x, y), colour ? 0xFF : 0x00, uint8_t(0x80 >> (x & 7)));
}

int16_t HGC_hgetpixel(int16_t x, int16_t y) {
    return int16_t((HGC_fb()[HGC_addr(x, y) & HGC_FBMASK] >> (7 - (x & 7))) & 1);
}

// Head byte, whole bytes, tail byte, on each of `height` scan lines. Only the
// low byte of the colour counts here; sizes are taken as unsigned counts.
static void HGC_fillrect(int16_t x, int16_t y, uint16_t width, uint16_t height, int16_t colour) {
    uint8_t* fb = HGC_fb();
    uint8_t fill = (colour & 0xFF) ? 0xFF : 0x00;
    const HGC_columns cols = HGC_columnsof(x, width);
    for (uint16_t o = HGC_addr(x, y); height; --height, o = HGC_down(o)) {
        uint16_t a = o;
        if (cols.c) HGC_merge(fb, a++, fill, cols.head);
        HGC_fill(fb, a, cols.whole, fill);
        if (cols.tail) HGC_merge(fb, uint16_t(a + cols.whole), fill, cols.tail);
    }
}

void HGC_hhline(int16_t x, int16_t y, int16_t length, int16_t colour) {
    HGC_fillrect(x, y, uint16_t(length), 1, colour);
}

void HGC_hclrscr(int16_t x, int16_t y, int16_t width, int16_t height, int16_t colour) {
    HGC_fillrect(x, y, uint16_t(width), uint16_t(height), colour);
}

void HGC_hvline(int16_t x, int16_t y, int16_t length, int16_t colour) {
    uint8_t* fb = HGC_fb();
    uint8_t mask = uint8_t(0x80 >> (x & 7)), fill = colour ? 0xFF : 0x00;
    uint16_t o = HGC_addr(x, y);
    for (uint16_t n = uint16_t(length); n; --n, o = HGC_down(o)) HGC_merge(fb, o, fill, mask);
}

// The adapter keeps no state worth saving.
void HGC_hsaveregs(void) {}
void HGC_hloadregs(void) {}

void farmemcpy(uint8_t* dest, const uint8_t* src, uint16_t count) { std::memmove(dest, src, count); }

void farmemadd(uint8_t* dest, const uint8_t* src, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) dest[i] |= src[i];
}
