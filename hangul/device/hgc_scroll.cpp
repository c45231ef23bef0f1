// Hercules scrolling of a screen rectangle and the clipped, masked sprite.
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
    if (count <= 56 - (start & 7) && bytes >= 8) {
        // The pointer's case: one 8-byte merge per row, everything in
        // registers; only rows near the end of a stream or of the frame
        // buffer take the careful way.
        const unsigned bit = start & 7;
        const uint64_t keep = (~uint64_t(0) << (64 - count)) >> bit;
        const uint16_t bpsl = uint16_t(_bpsl);
        uint16_t a = uint16_t(row + (start >> 3));
        uint64_t p = pos;
        for (int32_t j = jend - jfirst; j > 0; --j, p += uint64_t(width)) {
            const uint64_t b = p >> 3;
            const unsigned off = unsigned(p & 7);
            const uint16_t at = uint16_t(a & HGC_FBMASK);
            a = HGC_down(a, bpsl);
            // The last rows read the streams' last eight bytes and shift
            // the ones before theirs out.
            const uint64_t from = b + 8 <= bytes ? b : bytes - 8;
            const unsigned shift = unsigned(8 * (b - from)) + off;
            uint64_t m, v, screen;
            std::memcpy(&m, mask + from, 8);
            std::memcpy(&v, image + from, 8);
            m = HGC_bigendian(((HGC_bigendian(m) << shift) >> bit) & keep);
            v = HGC_bigendian((HGC_bigendian(v) << shift) >> bit);
            if (at <= HGC_FBSIZE - 8) {
                std::memcpy(&screen, fb + at, 8);
                screen = (screen & ~m) | (v & m);
                std::memcpy(fb + at, &screen, 8);
            } else {
                // the last bytes of the frame buffer: byte by byte, wrapping
                for (unsigned k = 0; k < 8; ++k, m >>= 8, v >>= 8)
                    HGC_merge(fb, uint16_t(at + k), uint8_t(v), uint8_t(m));
            }
        }
    } else {
        HGC_spriterows(fb, row, jend - jfirst, image, mask, bytes, pos, uint64_t(width), start, count);
    }
}
