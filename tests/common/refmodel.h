// The pixel-by-pixel reference model of the Hercules frame buffer and of
// every drawing primitive. Each operation goes through get/set of single
// pixels by the bank formula, so it is slow and plainly right; property
// tests and benchmarks compare the driver with it on a copy of a page.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace ref {

constexpr int bpsl = 80;
constexpr int page_bytes = 0x8000;

inline int offset(int x, int y) { return 0x2000 * (y % 4) + bpsl * (y / 4) + x / 8; }

inline int get(const uint8_t* fb, int x, int y) { return (fb[offset(x, y)] >> (7 - x % 8)) & 1; }

inline void set(uint8_t* fb, int x, int y, int v) {
    uint8_t bit = uint8_t(0x80 >> (x % 8));
    if (v)
        fb[offset(x, y)] |= bit;
    else
        fb[offset(x, y)] &= uint8_t(~bit);
}

// Bit i of a bit row (bit 7 of byte 0 first).
inline int bit(const uint8_t* row, long i) { return (row[i / 8] >> (7 - i % 8)) & 1; }

inline void setbit(uint8_t* row, long i, int v) {
    uint8_t b = uint8_t(0x80 >> (i % 8));
    if (v)
        row[i / 8] |= b;
    else
        row[i / 8] &= uint8_t(~b);
}

inline int word(const uint8_t* p) { return int16_t(p[0] | p[1] << 8); }

// ---- Lines and bars: lines and bars look at the low byte of the colour,
// pixels and vertical lines at all of it.
inline void hputpixel(uint8_t* fb, int x, int y, int16_t colour) { set(fb, x, y, colour != 0); }

inline void hhline(uint8_t* fb, int x, int y, int length, int16_t colour) {
    for (int i = 0; i < length; ++i) set(fb, x + i, y, (colour & 0xFF) != 0);
}

inline void hvline(uint8_t* fb, int x, int y, int length, int16_t colour) {
    for (int i = 0; i < length; ++i) set(fb, x, y + i, colour != 0);
}

inline void hclrscr(uint8_t* fb, int x, int y, int width, int height, int16_t colour) {
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) set(fb, x + i, y + j, (colour & 0xFF) != 0);
}

// ---- Glyphs: an 8 x 16 or 16 x 16 glyph, each pixel n wide and m high.
inline void glyph(uint8_t* fb, int x, int y, const uint8_t* g, int w, bool orf, int n = 1, int m = 1) {
    for (int k = 0; k < 16; ++k)
        for (int i = 0; i < w; ++i) {
            int v = bit(g + k * (w / 8), i);
            for (int b = 0; b < m; ++b)
                for (int a = 0; a < n; ++a)
                    if (!orf || v) set(fb, x + i * n + a, y + k * m + b, v);
        }
}

// ---- Image blocks: `data` is offset 4 of a block (phase, n, rows).
inline void hgetimage(const uint8_t* fb, int x, int y, int width, int height, uint8_t* data) {
    int p = x % 8, n = (x + width - 1) / 8 - x / 8 + 1;
    data[0] = uint8_t(p), data[1] = 0;
    data[2] = uint8_t(n), data[3] = uint8_t(n >> 8);
    for (int j = 0; j < height; ++j)
        for (int b = 0; b < 8 * n; ++b) setbit(data + 4 + j * n, b, get(fb, x - p + b, y + j));
}

inline void hputimage(uint8_t* fb, int x, int y, int width, int height, const uint8_t* data) {
    int p = word(data), n = word(data + 2);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) set(fb, x + i, y + j, bit(data + 4 + j * n, p + i));
}

// ---- Scrolls: copy from a snapshot, so overlap cannot matter.
inline void hscroll(uint8_t* fb, int x, int y, int width, int height, int lines) {
    std::vector<uint8_t> old(fb, fb + page_bytes);
    for (int j = 0; j < height - lines; ++j)
        for (int i = 0; i < width; ++i) set(fb, x + i, y + j, get(old.data(), x + i, y + lines + j));
}

inline void hbackscroll(uint8_t* fb, int x, int y, int width, int height, int lines) {
    std::vector<uint8_t> old(fb, fb + page_bytes);
    for (int j = lines; j < height; ++j)
        for (int i = 0; i < width; ++i) set(fb, x + i, y + j, get(old.data(), x + i, y + j - lines));
}

// ---- Sprite: bit streams without row padding, clipped to a rectangle.
inline void hputsprite(uint8_t* fb, int x, int y, int width, int height, const uint8_t* image,
                       const uint8_t* mask, int left, int top, int right, int bottom) {
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            long k = long(j) * width + i;
            int sx = x + i, sy = y + j;
            if (bit(mask, k) && sx >= left && sx <= right && sy >= top && sy <= bottom)
                set(fb, sx, sy, bit(image, k));
        }
}

}  // namespace ref
