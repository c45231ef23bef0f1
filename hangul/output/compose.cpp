// Two-byte characters: graphic, symbol, hanja and composed syllables.
#include <cstring>

#include "hanout.h"

uint8_t _HGR1st = 0xD4;
uint8_t _HGR2nd = 0x80;
void (*__hputhanja)(uint8_t* glyph, uint16_t number, int16_t size);
int16_t (*_hooknocode)(uint8_t code1, uint8_t code2, uint8_t* glyph, int16_t width, int16_t height);
void (*_hookputch)(window_t* window, uint8_t code, int16_t x, int16_t y);

// Column of a second byte in a symbol or hanja row (188 per lead byte),
// -1 for none. 0x7F..0x90 fall on the same columns as 0x6D..0x7E.
static int16_t _column(uint8_t code2) {
    if (code2 >= 0x31 && code2 <= 0x7E) return int16_t(code2 - 0x31);
    if (code2 >= 0x7F && code2 <= 0xFE) return int16_t(code2 - 0x43);
    return -1;
}

static void _orglyph(uint8_t* buf, const uint8_t* glyph) {
    for (int k = 0; k < 32; ++k) buf[k] |= glyph[k];
}

// Composes a syllable from the window's jamo sets; false when the code is
// invalid or the font it needs is missing.
static bool _compose(uint8_t* buf, uint8_t code1, uint8_t code2) {
    const window_t* w = _CW;
    uint8_t i = _codeindex[0][(code1 >> 2) & 31];
    uint8_t m = _codeindex[1][((code1 & 3) << 3) | (code2 >> 5)];
    uint8_t f = _codeindex[2][code2 & 31];
    if (i == 255 || m == 255 || f == 255) return false;
    int r = f != 0;
    if (i) {
        if (!w->fontindex || !w->HAN1) return false;
        memcpy(buf, w->HAN1 + (w->fontindex[0][r][m] * 19 + i - 1) * 32, 32);
    } else {
        memset(buf, 0, 32);
    }
    if (m) {
        if (!w->fontindex || !w->HAN2) return false;
        _orglyph(buf, w->HAN2 + (w->fontindex[1][r][i] * 21 + m - 1) * 32);
    }
    if (f) {
        if (!w->fontindex || !w->HAN3) return false;
        _orglyph(buf, w->HAN3 + (w->fontindex[2][r][m] * 27 + f - 1) * 32);
    }
    return true;
}

// Fills buf from the source the lead byte names; false when there is none.
static bool _glyph16x16(uint8_t* buf, uint8_t code1, uint8_t code2) {
    const window_t* w = _CW;
    if (code1 == _HGR1st) {
        if (!w->HGR) return false;
        if (code2 < _HGR2nd) code2 = _HGR2nd;
        memcpy(buf, w->HGR + (code2 - _HGR2nd) * 32, 32);
        return true;
    }
    if (code1 >= 0xD9 && code1 <= 0xDE) {
        int16_t col = _column(code2);
        if (!w->KSS || col < 0) return false;
        memcpy(buf, w->KSS + ((code1 - 0xD9) * 188 + col) * 32, 32);
        return true;
    }
    if (code1 >= 0xE0 && code1 <= 0xF9) {
        int16_t col = _column(code2);
        if (!__hputhanja || col < 0) return false;
        // A hanja source that writes nothing must not show stack leftovers.
        memset(buf, 0, 32);
        __hputhanja(buf, uint16_t((code1 - 0xE0) * 188 + col), 32);
        return true;
    }
    return _compose(buf, code1, code2);
}

int16_t _hputch16x16(uint8_t code1, uint8_t code2, int16_t x, int16_t y) {
    uint8_t buf[32];
    window_t* w = _CW;
    if (!_glyph16x16(buf, code1, code2)) {
        if (!_hooknocode) return -1;
        memset(buf, 0, 32);
        if (_hooknocode(code1, code2, buf, 16, 16) == -1) return -1;
    }
    if (!w->isnormattr) _applyattr(&w->hanattr, buf);
    _mouguardglyph(w->hputfont, x, y, 16);
    (*w->hputfont)(x, y, buf, w->forecolor, w->backcolor);
    _mouguardexit();
    if (_hookputch) {
        _hookputch(_CW, code1, x, y);
        _hookputch(_CW, code2, int16_t(x + 8), y);
    }
    return 0;
}
