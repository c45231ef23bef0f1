// Image blocks: the library's half (rectangle check, header, size); the
// driver owns everything from offset 4 on.
#include "hanout.h"

int16_t _calcrectpsize(int16_t x1, int16_t y1, int16_t* x2, int16_t* y2, int16_t* width, int16_t* height) {
    // Kept in 32 bits: a far edge that wrapped past 32767 would otherwise
    // pass the limit test and hand the driver a wild rectangle.
    int32_t ax = x1 < 0 ? -int32_t(x1) : x1;
    int32_t ay = y1 < 0 ? -int32_t(y1) : y1;
    int32_t w = *x2 >= 0 ? *x2 - ax + 1 : -int32_t(*x2);
    int32_t h = *y2 >= 0 ? *y2 - ay + 1 : -int32_t(*y2);
    int32_t right = *x2 >= 0 ? *x2 : ax + w - 1;
    int32_t bottom = *y2 >= 0 ? *y2 : ay + h - 1;
    int32_t xlimit = x1 >= 0 ? _CW->width - 1 : _pxmax;
    int32_t ylimit = y1 >= 0 ? _CW->height - 1 : _pymax;
    *width = int16_t(w);
    *height = int16_t(h);
    *x2 = int16_t(right);
    *y2 = int16_t(bottom);
    if (right > xlimit || bottom > ylimit || w <= 0 || h <= 0) return -1;
    return 0;
}

int32_t himagesize(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    int16_t w, h;
    if (_calcrectpsize(x1, y1, &x2, &y2, &w, &h) == -1) return _errorcode = -21;
    int32_t row;
    switch (_hmaxcolor) {
    case 1: row = (int32_t(w) + 14) / 8; break;  // n at phase 7, the largest
    case 15: row = 4 * ((int32_t(w) + 14) / 8); break;
    case 255: row = w; break;
    case 32767: row = 2 * int32_t(w); break;
    default: return _errorcode = -21;
    }
    return int32_t(h) * row + 8;
}

int16_t hgetimage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* block) {
    int16_t w, h;
    if (_calcrectpsize(x1, y1, &x2, &y2, &w, &h) == -1) return _errorcode = -21;
    int16_t x = _abspx(x1), y = _abspy(y1);
    _mouguardentry(x, y, w, h);
    _hgetimage(x, y, w, h, block + 4);
    _mouguardexit();
    _setblockword(block, w);
    _setblockword(block + 2, h);
    return 0;
}

int16_t hputimage(int16_t x, int16_t y, uint8_t* block) {
    int16_t bw = _blockword(block), bh = _blockword(block + 2);
    // An empty block (from a damaged file) has no pixels: as a size, 0
    // would read as a corner and draw a column the block does not hold.
    if (bw < 1 || bh < 1) return _errorcode = -21;
    int16_t x2 = int16_t(-bw), y2 = int16_t(-bh), w, h;
    if (_calcrectpsize(x, y, &x2, &y2, &w, &h) == -1) return _errorcode = -21;
    int16_t sx = _abspx(x), sy = _abspy(y);
    _mouguardentry(sx, sy, w, h);
    _hputimage(sx, sy, w, h, block + 4);
    _mouguardexit();
    return 0;
}
