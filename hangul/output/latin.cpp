// Single-byte characters and the two public character calls.
#include <cstring>

#include "hanout.h"

// The glyph of a byte in the window's Latin fonts, or null.
static const uint8_t* _glyph8x16(const window_t* w, uint8_t code) {
    if (code >= 0x80) return w->EGR ? w->EGR + (code - 0x80) * 16 : nullptr;
    if (code >= 0x21 && code <= 0x7E && w->AUX) return w->AUX + (code - 0x21) * 16;
    return w->ENG ? w->ENG + code * 16 : nullptr;
}

int16_t _eputch8x16(uint8_t code, int16_t x, int16_t y) {
    uint8_t buf[16];
    window_t* w = _CW;
    const uint8_t* glyph = _glyph8x16(w, code);
    if (!glyph) {
        if (!_hooknocode) return -1;
        memset(buf, 0, 16);
        if (_hooknocode(code, 0, buf, 8, 16) == -1) return -1;
        glyph = buf;
    }
    // Only attributes need a copy; normal glyphs go straight from the font.
    if (!w->isnormattr) {
        if (glyph != buf) memcpy(buf, glyph, 16);
        _applyattr(&w->engattr, buf);
        glyph = buf;
    }
    _mouguardglyph(w->eputfont, x, y, 8);
    (*w->eputfont)(x, y, glyph, w->forecolor, w->backcolor);
    _mouguardexit();
    if (_hookputch) _hookputch(_CW, code, x, y);
    return 0;
}

int16_t _eputchpxy(uint8_t code, int16_t x, int16_t y) { return _CW->eputchapxy(code, _abspx(x), _abspy(y)); }

int16_t _hputchpxy(uint8_t code1, uint8_t code2, int16_t x, int16_t y) {
    return _CW->hputchapxy(code1, code2, _abspx(x), _abspy(y));
}
