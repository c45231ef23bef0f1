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
    unsigned c = x & 7;
    uint8_t head = 0;
    uint32_t remaining = width;
    if (c) {
        head = uint8_t(0xFF >> c);
        if (width + c < 8) {
            unsigned r = 8 - c - width;
            head = uint8_t((head >> r) << r);
            remaining = 0;
        } else {
            remaining = width + c - 8;
        }
    }
    uint32_t whole = remaining / 8;
    uint8_t tail = uint8_t(~(0xFF >> (remaining % 8)));
    uint16_t d = HGC_addr(x, dy), s = HGC_addr(x, sy);
    for (; rows > 0; --rows) {
        uint16_t a = d, b = s;
        if (c) HGC_merge(fb, a++, fb[b++ & HGC_FBMASK], head);
        HGC_move(fb, a, b, whole);
        if (tail) HGC_merge(fb, uint16_t(a + whole), fb[uint16_t(b + whole) & HGC_FBMASK], tail);
        d = up ? HGC_up(d) : HGC_down(d);
        s = up ? HGC_up(s) : HGC_down(s);
    }
}

// Sequential reader of a sprite bit stream. It reads a byte only when one of
// its bits is taken, so it never reads past the bits of the sprite.
struct HGC_bitreader {
    const uint8_t* p;
    uint32_t acc;
    unsigned have;
};

inline void HGC_bitstart(HGC_bitreader& b, const uint8_t* stream, uint64_t pos) {
    b.p = stream + (pos >> 3);
    b.acc = *b.p++;
    b.have = 8 - unsigned(pos & 7);
}

// The next n (1 to 8) bits, first bit highest.
inline unsigned HGC_bittake(HGC_bitreader& b, unsigned n) {
    if (b.have < n) {
        b.acc = b.acc << 8 | *b.p++;
        b.have += 8;
    }
    b.have -= n;
    return (b.acc >> b.have) & ((1u << n) - 1);
}

}  // namespace

void HGC_hscroll(int16_t x, int16_t y, int16_t width, int16_t height, int16_t lines) {
    HGC_moverows(x, y, int16_t(y + lines), uint16_t(width), int32_t(height) - lines, false);
}

void HGC_hbackscroll(int16_t x, int16_t y, int16_t width, int16_t height, int16_t lines) {
    int16_t bottom = int16_t(y + height - 1);
    HGC_moverows(x, bottom, int16_t(bottom - lines), uint16_t(width), int32_t(height) - lines, true);
}

// Clipped to the window _sprwinp points to. The column range is worked out
// once; each row then moves its mask and image bits a screen byte at a time.
void HGC_hputsprite(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* image,
                    const uint8_t* mask) {
    const window_t* clip = _sprwinp;
    int32_t first = clip->left > x ? clip->left - x : 0;
    int32_t last = clip->right - x < width - 1 ? clip->right - x : width - 1;
    uint8_t* fb = HGC_fb();
    unsigned c = x & 7;
    uint16_t row = HGC_iaddr(x, y);
    for (int32_t j = 0; j < height; ++j, row = HGC_down(row)) {
        int32_t line = y + j;
        if (line > clip->bottom) break;  // every later row is lower still
        if (line < clip->top || first > last) continue;
        uint64_t pos = uint64_t(j) * uint16_t(width) + uint64_t(first);
        HGC_bitreader mb, ib;
        HGC_bitstart(mb, mask, pos);
        HGC_bitstart(ib, image, pos);
        unsigned bit = (c + unsigned(first)) & 7;  // screen bit of the first column
        uint16_t a = uint16_t(row + ((c + unsigned(first)) >> 3));
        for (int32_t left = last - first + 1; left > 0; ++a) {
            unsigned n = 8 - bit < unsigned(left) ? 8 - bit : unsigned(left);
            unsigned sh = 8 - bit - n;
            uint8_t m = uint8_t(HGC_bittake(mb, n) << sh);
            uint8_t v = uint8_t(HGC_bittake(ib, n) << sh);
            HGC_merge(fb, a, v, m);
            left -= int32_t(n);
            bit = 0;
        }
    }
}
