// The public graphics calls: window coordinates in, screen coordinates to
// the selected primitive. Points and lines are not checked; rectangles are
// refused whole when they leave the window.
#include "hanout.h"

// Shifts window coordinates to the screen with _abspx and _abspy, then calls the matching
// primitive between _mouguardentry and _mouguardexit. The guard receives the screen rectangle
// about to be touched, so it must come after the shift. Only the rectangle calls report failure.
void hputpixel(int16_t x, int16_t y, int16_t color) {
    x = _abspx(x);
    y = _abspy(y);
    _mouguardentry(x, y, 1, 1);
    _hputpixel(x, y, color);
    _mouguardexit();
}

int16_t hgetpixel(int16_t x, int16_t y) {
    x = _abspx(x);
    y = _abspy(y);
    _mouguardentry(x, y, 1, 1);
    // Held in a variable so that the guard is left before returning.
    int16_t c = _hgetpixel(x, y);
    _mouguardexit();
    return c;
}

void hhline(int16_t x, int16_t y, int16_t length, int16_t color) {
    // An empty or negative length never reaches the guard or the driver.
    if (length < 1) return;
    x = _abspx(x);
    y = _abspy(y);
    _mouguardentry(x, y, length, 1);
    _hhline(x, y, length, color);
    _mouguardexit();
}

void hvline(int16_t x, int16_t y, int16_t length, int16_t color) {
    if (length < 1) return;
    x = _abspx(x);
    y = _abspy(y);
    _mouguardentry(x, y, 1, length);
    _hvline(x, y, length, color);
    _mouguardexit();
}

int16_t hsolidbarpxy(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t color) {
    int16_t w, h;
    // A negative far corner is a size: x1 = 10 with x2 = -5 gives w = 5, columns 10 to 14.
    if (_calcrectpsize(x1, y1, &x2, &y2, &w, &h) == -1) return _errorcode = -21;
    int16_t x = _abspx(x1), y = _abspy(y1);
    _mouguardentry(x, y, w, h);
    _hclrscr(x, y, w, h, color);
    _mouguardexit();
    return 0;
}

int16_t hputsprite(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const uint8_t* image,
                   const uint8_t* mask) {
    int16_t w, h;
    // Refused before the guard is entered, so nothing needs undoing.
    if (_calcrectpsize(x1, y1, &x2, &y2, &w, &h) == -1) return _errorcode = -21;
    int16_t x = _abspx(x1), y = _abspy(y1);
    _mouguardentry(x, y, w, h);
    _hputsprite(x, y, w, h, image, mask);
    _mouguardexit();
    return 0;
}
