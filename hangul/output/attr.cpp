// Character attributes and enlargement.
#include "hanout.h"

// Runs a glyph's attribute functions over its bitmap in a fixed order, skipping null entries, and
// sets the window's reverse mode and character spacing. Reverse comes last, so it inverts whatever
// the other attributes drew.
void _applyattr(const attrfuncp_t* a, uint8_t* glyph) {
    const attrfunc_t order[9] = {a->bold,  a->outline, a->threed, a->faint,  a->shadow,
                                 a->under, a->frame,   a->block,  a->reverse};
    for (attrfunc_t f : order)
        if (f) f(glyph);
}

void _makereverse8x16(uint8_t* glyph) {
    for (int k = 0; k < 16; ++k) glyph[k] = uint8_t(~glyph[k]);
}

void _makereverse16x16(uint8_t* glyph) {
    for (int k = 0; k < 32; ++k) glyph[k] = uint8_t(~glyph[k]);
}

int16_t isreverse(void) { return _CW->hanattr.reverse ? 1 : 0; }

int16_t hsetreverse(int16_t mode) {
    if (mode != 0 && mode != 1) {
        // A mode other than 0 or 1 only queries: the cursor code passes -1 and reads the answer
        // from lastattr.
        _CW->lastattr = isreverse();
        return _CW->lastattr;
    }
    _CW->lastattr = mode;
    _CW->isnormattr = FALSE;
    _CW->hanattr.reverse = mode ? _makereverse16x16 : nullptr;
    _CW->engattr.reverse = mode ? _makereverse8x16 : nullptr;
    return mode;
}

void hsetenlarge(int16_t xmag, int16_t ymag) {
    if (xmag > 0) {
        _xmag = xmag;
        _CW->charspace = int16_t(8 * xmag);
    }
    if (ymag > 0) {
        _ymag = ymag;
        _CW->linespace = int16_t(16 * ymag);
    }
}
