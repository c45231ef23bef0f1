// Hercules scrolling of a screen rectangle and the clipped, masked sprite.
#include <algorithm>
#include <bit>

#include "hgc.h"

namespace {

// Frame buffer to frame buffer, in pieces that end where either side wraps.
inline void HGC_move(uint8_t* fb, uint16_t dst, uint16_t src, uint32_t count) {
    for (dst &= HGC_FBMASK, src &= HGC_FBMASK; count;) {
        uint16_t k = HGC_runpiece(dst, HGC_runpiece(src, count));
        std::memmove(fb + dst, fb + src, k);
        count -= k;
        dst = uint16_t((dst + k) & HGC_FBMASK);
        src = uint16_t((src + k) & HGC_FBMASK);
    }
}

// Copies `rows` scan lines of the columns x .. x + width - 1 from line sy to
// line dy, going down (or up) one line at a time. Taking the rows in the
// direction of the move reads every source line before it is overwritten.
void HGC_moverows(int16_t x, int16_t dy, int16_t sy, uint16_t width, int32_t rows, bool up) {
    uint8_t* fb = HGC_fb();
    const HGC_columns cols = HGC_columnsof(x, width);
    uint16_t d = HGC_addr(x, dy), s = HGC_addr(x, sy);
    for (; rows > 0; --rows) {
        uint16_t a = d, b = s;
        if (cols.c) HGC_merge(fb, a++, fb[b++ & HGC_FBMASK], cols.head);
        HGC_move(fb, a, b, cols.whole);
        if (cols.tail)
            HGC_merge(fb, uint16_t(a + cols.whole), fb[uint16_t(b + cols.whole) & HGC_FBMASK], cols.tail);
        d = up ? HGC_up(d) : HGC_down(d);
        s = up ? HGC_up(s) : HGC_down(s);
    }
}

// Up to 56 bits of the sprite from stream bit pos (those set in `keep`,
// counted from the top) into the eight screen bytes at a, from screen bit
// `bit` on. The streams are `bytes` long and read only inside them.
[[gnu::always_inline]] inline void HGC_spritebits(uint8_t* fb, uint16_t a, unsigned bit, const uint8_t* image,
                                                  const uint8_t* mask, uint64_t bytes, uint64_t pos,
                                                  uint64_t keep) {
    uint64_t b = pos >> 3;
    unsigned off = unsigned(pos & 7);
    uint64_t m = (HGC_be64(mask + b, bytes - b, b) << off) & keep;
    uint64_t v = HGC_be64(image + b, bytes - b, b) << off;
    HGC_merge64(fb, a, v >> bit, m >> bit);
}

// `count` columns of `rows` rows from stream bit pos on, the first column at
// screen bit `start` of the row address. The first piece of a row fills its
// screen bytes up to a whole byte, the others take 56 bits each.
void HGC_spriterows(uint8_t* fb, uint16_t row, int32_t rows, const uint8_t* image, const uint8_t* mask,
                    uint64_t bytes, uint64_t pos, uint64_t width, unsigned start, int64_t count) {
    const unsigned bit0 = start & 7;
    const unsigned n0 = unsigned(count < 56 - bit0 ? count : 56 - bit0);
    const uint64_t keep0 = ~uint64_t(0) << (64 - n0);
    for (; rows > 0; --rows, row = HGC_down(row), pos += width) {
        uint16_t a = uint16_t(row + (start >> 3));
        HGC_spritebits(fb, a, bit0, image, mask, bytes, pos, keep0);
        a = uint16_t(a + (bit0 + n0) / 8);
        for (int64_t done = n0; done < count; done += 56, a = uint16_t(a + 7)) {
            unsigned n = unsigned(count - done < 56 ? count - done : 56);
            HGC_spritebits(fb, a, 0, image, mask, bytes, pos + uint64_t(done), ~uint64_t(0) << (64 - n));
        }
    }
}

// One row of a narrow sprite: its bits are bits sh .. sh + count - 1 of the
// eight stream bytes at m8 and v8, and s = sh - bit. One rotation puts them
// under the screen's bit `bit`; what it wraps round lands outside keep.
[[gnu::always_inline]] inline void HGC_spritebytes(const uint8_t* m8, const uint8_t* v8, int s, uint64_t keep,
                                                   uint64_t* m, uint64_t* v) {
    std::memcpy(m, m8, 8);
    std::memcpy(v, v8, 8);
    *m = HGC_bigendian(std::rotl(HGC_bigendian(*m), s) & keep);
    *v = HGC_bigendian(std::rotl(HGC_bigendian(*v), s));
}

[[gnu::always_inline]] inline void HGC_spritemerge(uint8_t* screen8, const uint8_t* m8, const uint8_t* v8,
                                                   int s, uint64_t keep) {
    uint64_t m, v, screen;
    HGC_spritebytes(m8, v8, s, keep, &m, &v);
    std::memcpy(&screen, screen8, 8);
    screen ^= (screen ^ v) & m;
    std::memcpy(screen8, &screen, 8);
}

[[gnu::always_inline]] inline void HGC_spriterow(uint8_t* fb, uint16_t a, const uint8_t* image,
                                                 const uint8_t* mask, uint64_t from, int s, uint64_t keep) {
    const uint16_t at = uint16_t(a & HGC_FBMASK);
    if (at <= HGC_FBSIZE - 8) return HGC_spritemerge(fb + at, mask + from, image + from, s, keep);
    // the last bytes of the frame buffer: byte by byte, wrapping
    uint64_t m, v;
    HGC_spritebytes(mask + from, image + from, s, keep, &m, &v);
    for (unsigned k = 0; k < 8; ++k, m >>= 8, v >>= 8)
        HGC_merge(fb, uint16_t(at + k), uint8_t(v), uint8_t(m));
}

// The pointer's case, at most 56 - bit columns: one 8-byte merge per row,
// everything in registers.
void HGC_spritenarrow(uint8_t* fb, uint16_t a, int32_t rows, const uint8_t* image, const uint8_t* mask,
                      uint64_t bytes, uint64_t p, uint64_t width, unsigned bit, int64_t count) {
    const uint64_t keep = (~uint64_t(0) << (64 - count)) >> bit;
    const uint16_t bpsl = uint16_t(_bpsl);          // read once: the frame-buffer writes may alias it
    const uint64_t lastfast = 8 * (bytes - 8) + 7;  // a row from bit p > this one reads the end
    if (width % 8 == 0 && a < HGC_FBSIZE) {
        // Rows of whole stream bytes all shift alike. Four rows from bank r
        // on lie at fixed steps from the first while the wrap to bank 0 stays
        // inside bank 0 (and so the next four start in bank r again, one
        // line lower); the highest, in bank 3, must end inside the frame
        // buffer, the lowest inside the streams.
        const int s = int(p & 7) - int(bit);
        const uint64_t w8 = width / 8, w3 = 3 * width;
        const unsigned r = a >> 13;
        const uint16_t wrap = uint16_t(bpsl - 0x8000);  // bank 3 to bank 0 of the next line
        const uint16_t d1 = uint16_t(0x2000 + (r >= 3 ? wrap : 0)),
                       d2 = uint16_t(0x4000 + (r >= 2 ? wrap : 0)),
                       d3 = uint16_t(0x6000 + (r >= 1 ? wrap : 0)), top = uint16_t(0x2000 * (3 - r));
        const uint8_t* m8 = mask + (p >> 3);
        const uint8_t* v8 = image + (p >> 3);
        for (; rows >= 4 && p + w3 <= lastfast && a < HGC_FBSIZE && (a & 0x1FFF) + bpsl < 0x2000 &&
               a + top <= HGC_FBSIZE - 8;
             rows -= 4, a = uint16_t(a + bpsl), m8 += 4 * w8, v8 += 4 * w8, p += 4 * width) {
            HGC_spritemerge(fb + a, m8, v8, s, keep);
            HGC_spritemerge(fb + uint16_t(a + d1), m8 + w8, v8 + w8, s, keep);
            HGC_spritemerge(fb + uint16_t(a + d2), m8 + 2 * w8, v8 + 2 * w8, s, keep);
            HGC_spritemerge(fb + uint16_t(a + d3), m8 + 3 * w8, v8 + 3 * w8, s, keep);
        }
    }
    // One row at a time; those whose eight stream bytes would pass the
    // streams' end read the last eight bytes.
    for (; rows > 0; --rows, p += width, a = HGC_down(a, bpsl)) {
        const uint64_t from = p <= lastfast ? p >> 3 : bytes - 8;
        HGC_spriterow(fb, a, image, mask, from, int(p - 8 * from) - int(bit), keep);
    }
}

}  // namespace

void HGC_hscroll(int16_t x, int16_t y, int16_t width, int16_t height, int16_t lines) {
    HGC_moverows(x, y, int16_t(y + lines), uint16_t(width), int32_t(height) - lines, false);
}

void HGC_hbackscroll(int16_t x, int16_t y, int16_t width, int16_t height, int16_t lines) {
    int16_t bottom = int16_t(y + height - 1);
    HGC_moverows(x, bottom, int16_t(bottom - lines), uint16_t(width), int32_t(height) - lines, true);
}

// Clipped to the window _sprwinp points to: the columns and rows to draw
// are worked out once, then whole rows are drawn without further tests.
void HGC_hputsprite(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* image,
                    const uint8_t* mask) {
    const window_t* clip = _sprwinp;
    const int32_t first = clip->left > x ? clip->left - x : 0;
    const int32_t last = clip->right - x < width - 1 ? clip->right - x : width - 1;
    // rows above the clip rectangle are passed over, and the sprite ends at
    // its bottom (every later row is lower still)
    const int32_t jfirst = clip->top > y ? clip->top - y : 0;
    const int32_t jend = clip->bottom - y + 1 < height ? clip->bottom - y + 1 : height;
    if (first > last || jfirst >= jend) return;
    uint8_t* fb = HGC_fb();
    uint16_t row = HGC_iaddr(x, y);
    for (int32_t j = 0; j < jfirst; ++j) row = HGC_down(row);
    const uint64_t bytes = (uint64_t(width) * uint64_t(height) + 7) / 8;
    const uint64_t pos = uint64_t(jfirst) * uint64_t(width) + uint64_t(first);
    const unsigned start = (x & 7) + unsigned(first);
    const int64_t count = last - first + 1;
    if (count <= 56 - (start & 7) && bytes >= 8)
        HGC_spritenarrow(fb, uint16_t(row + (start >> 3)), jend - jfirst, image, mask, bytes, pos,
                         uint64_t(width), start & 7, count);
    else
        HGC_spriterows(fb, row, jend - jfirst, image, mask, bytes, pos, uint64_t(width), start, count);
}
