// String output: layout, wrapping, line feed and printf.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "hanout.h"

int16_t _islinefeednewline = 1;
int16_t _noctrlcode = 0;
void (*_hookscroll)(window_t* bounds, window_t* window);

void _linefeed(window_t* bounds, window_t* window, int16_t* y) {
    *y = int16_t(*y + window->linespace);
    if (*y + window->linespace - 1 > bounds->bottom) {
        if (window->autoscroll) window->autoscroll();
        if (_hookscroll) _hookscroll(bounds, window);
        // Stay on the last line that fits; a scroll callback has freed it.
        *y = int16_t(*y - window->linespace);
    }
}

void _hputsnpxy(window_t* bounds, int16_t x, int16_t y, uint16_t n, const char* text) {
    window_t* w = _CW;
    const uint8_t* s = (const uint8_t*)text;
    int16_t cs = w->charspace;
    int16_t tab = int16_t(w->tabsize * cs);
    if (x >= bounds->width) x = int16_t(bounds->width - cs * (s[0] > 0x80 ? 2 : 1));
    if (y >= bounds->height) y = int16_t(bounds->height - w->linespace);
    int16_t X = int16_t(bounds->left + x);
    int16_t Y = int16_t(bounds->top + y);
    auto newline = [&] {
        X = bounds->left;
        _linefeed(bounds, w, &Y);
    };
    // Text centred or right-justified past the left edge keeps its place:
    // what lies left of the window takes its cells but is not drawn (left
    // of the screen a glyph would come out at the right end of a row).
    for (unsigned i = 0; s[i] && i < n; ++i) {
        uint8_t c = s[i];
        if (c >= 0x80) {
            ++i;
            if (!s[i] || i >= n) break;  // a lone lead byte is not drawn
            if (X + cs > bounds->right) newline();
            if (X >= bounds->left) w->hputchapxy(c, s[i], X, Y);
            X = int16_t(X + 2 * cs);
        } else if (_noctrlcode || (c >= 0x20 && c <= 0x7E)) {
            if (X >= bounds->left) w->eputchapxy(c, X, Y);
            X = int16_t(X + cs);
        } else if (c == 0x09 && tab != 0) {
            X = int16_t(bounds->left + ((X - bounds->left) / tab + 1) * tab);
            if (X <= bounds->right) continue;
            // No room for the stop: the tab ends the line.
            _linefeed(bounds, w, &Y);
            if (_islinefeednewline) {
                X = bounds->left;
                continue;
            }
        } else if (c == 0x0A) {
            _linefeed(bounds, w, &Y);
            if (_islinefeednewline) {
                X = bounds->left;
                continue;
            }
        } else if (c == 0x0D) {
            X = bounds->left;
            continue;
        }
        if (X > bounds->right) newline();
    }
}

void hputsnpxy(int16_t x, int16_t y, uint16_t n, const char* text) {
    window_t bounds;
    _calcwin(x, y, &bounds, _CW);
    long len = (long)strlen(text);
    if (x < 0) x = int16_t(-x);
    if (y < 0) y = int16_t(-y);
    if (_CW->textjustify == 1)
        x = int16_t(x - len * _CW->charspace / 2);
    else if (_CW->textjustify == 2)
        x = int16_t(x - (len * _CW->charspace + 1));
    _hputsnpxy(&bounds, x, y, n, text);
}

void hputspxy(int16_t x, int16_t y, const char* text) { hputsnpxy(x, y, 0xFFFF, text); }

int16_t hprintfpxy(int16_t x, int16_t y, const char* format, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, format);
    int len = vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (len < 0) {
        buf[0] = 0;
        len = 0;
    }
    if (len >= (int)sizeof buf) {
        // Cut where the text no longer fits, never inside a two-byte code.
        int k = 0;
        while (k < (int)sizeof buf - 1) {
            int step = (uint8_t)buf[k] >= 0x80 ? 2 : 1;
            if (k + step > (int)sizeof buf - 1) break;
            k += step;
        }
        buf[k] = 0;
        len = k;
    }
    hputsnpxy(x, y, 0xFFFF, buf);
    return int16_t(len);
}
