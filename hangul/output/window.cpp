// Text windows: the two library windows, setting a window up, the active
// point and the bounds that string output works in.
#include "hanout.h"

// A window's settings before any bounds are given: spacing, the character
// functions and glyph connectors, normal attributes, tab size.
static constexpr window_t unbounded_window(void) {
    window_t w = {};
    w.charspace = 8;
    w.linespace = 16;
    w.hputchapxy = _hputch16x16;
    w.eputchapxy = _eputch8x16;
    w.hputfont = &_hputfont16x16;
    w.eputfont = &_hputfont8x16;
    w.isnormattr = TRUE;
    w.lastattr = FALSE;
    w.tabsize = 8;
    w.textjustify = 0;
    return w;
}

// The default window has its character functions even before start-up has
// given it bounds: when no adapter was found, the first text drawn reaches
// the unselected connector and ends the program with its fatal message,
// instead of calling through a null function.
constinit window_t _defwin = unbounded_window();
window_t* _CW = &_defwin;
int16_t _homepx = 0, _homepy = 0;

// Start-up: the default window over the screen from the home point, the
// full-screen window the same, normal attributes.
static void startwindows(void) {
    _CW = &_defwin;
    hsetwindowpxy(&_defwin, _homepx, _homepy, _pxmax, _pymax, 15, 0, nullptr);
    _fullscrwin = _defwin;
    hnormattr();
}

// A graphics mode just set: the current window draws 15 on 0.
static void modecolors(void) {
    _CW->forecolor = 15;
    _CW->backcolor = 0;
}

// Start-up and the mode switch lie below text output and reach the windows
// only through these two pointers, set here before main.
[[maybe_unused]] static const bool windows_hooked =
    (_startwindowsp = startwindows, _modecolorsp = modecolors, true);

int16_t hsetwindowpxy(window_t* window, int16_t left, int16_t top, int16_t right, int16_t bottom,
                      int16_t forecolor, int16_t backcolor, const window_t* templ) {
    if (left < 0 || top < 0 || left > _pxmax || top > _pymax || right == 0 || bottom == 0) return -1;
    // A negative far edge is a size.
    if (right < 0) right = int16_t(left - right - 1);
    if (bottom < 0) bottom = int16_t(top - bottom - 1);
    if (left > right || top > bottom) return -1;

    if (templ) {
        *window = *templ;
    } else {
        *window = unbounded_window();
    }
    window->left = left;
    window->top = top;
    window->right = right;
    window->bottom = bottom;
    window->width = int16_t(right - left + 1);
    window->height = int16_t(bottom - top + 1);
    window->apx = left;
    window->apy = top;
    window->forecolor = forecolor;
    window->backcolor = backcolor;
    window->hputchbuf = 0;
    return 0;
}

void hgotopxy(int16_t x, int16_t y) {
    if (x < 0 || x > _CW->width - 1 || y < 0 || y > _CW->height - 1) return;
    _CW->apx = int16_t(_CW->left + x);
    _CW->apy = int16_t(_CW->top + y);
    _CW->hputchbuf = 0;
}

void hnormattr(void) {
    _CW->isnormattr = TRUE;
    _CW->lastattr = FALSE;
    _CW->hanattr = attrfuncp_t{};
    _CW->engattr = attrfuncp_t{};
}

void _calcwin(int16_t x, int16_t y, window_t* out, const window_t* window) {
    // A negative coordinate is absolute, so its axis wraps on the full screen.
    const window_t* h = x < 0 ? _FW : window;
    const window_t* v = y < 0 ? _FW : window;
    out->left = h->left;
    out->right = h->right;
    out->width = h->width;
    out->top = v->top;
    out->bottom = v->bottom;
    out->height = v->height;
}
