// Hercules glyph blitting: 8 x 16 and 16 x 16 glyphs, replacing or ORed,
// plain or magnified.
#include "hgc.h"

namespace {

// The W bits of one glyph row, leftmost pixel highest.
template <int W>
inline uint32_t HGC_glyphrow(const uint8_t* glyph, int k) {
    return W == 8 ? glyph[k] : uint32_t(glyph[2 * k] << 8 | glyph[2 * k + 1]);
}

// Four passes, one per bank: rows p, p+4, p+8 and p+12 lie _bpsl apart in
// one bank, so only the pass start needs the bank step. A row, shifted to
// pixel c of its first byte, is combined with the screen in one access.
template <int W, bool OR>
void HGC_putglyph(int16_t x, int16_t y, const uint8_t* glyph) {
    uint8_t* fb = HGC_fb();
    const int16_t bpsl = _bpsl;
    const unsigned pad = 64 - W - (x & 7);
    const uint64_t mask = ((uint64_t(1) << W) - 1) << pad;
    uint16_t pass = HGC_addr(x, y);
    for (int p = 0; p < 4; ++p, pass = HGC_down(pass)) {
        uint16_t o = pass;
        for (int k = p; k < 16; k += 4, o = uint16_t(o + bpsl)) {
            uint64_t bits = uint64_t(HGC_glyphrow<W>(glyph, k)) << pad;
            HGC_merge64(fb, o, bits, OR ? bits : mask);
        }
    }
}

inline void HGC_putbyte(uint8_t* fb, uint16_t o, uint8_t v, uint8_t keep, bool orf) {
    if (orf)
        fb[o & HGC_FBMASK] |= v;
    else
        HGC_merge(fb, o, v, uint8_t(~keep));
}

// Each pixel repeated n times across, each row m times down; the output bits
// gather in a byte so every screen byte is written once per emitted row.
template <int W, bool OR>
void HGC_putglyphmag(int16_t x, int16_t y, const uint8_t* glyph) {
    uint8_t n = uint8_t(_xmag), m = uint8_t(_ymag);  // the repeat counters are 8-bit
    if (n == 0) return;                              // a factor of 256 repeats nothing
    uint8_t* fb = HGC_fb();
    unsigned c = x & 7;
    uint8_t keepleft = uint8_t(~(0xFF >> c)), keepright = uint8_t(0xFF >> c);
    uint16_t o = HGC_addr(x, y);
    for (int k = 0; k < 16; ++k) {
        uint32_t v = HGC_glyphrow<W>(glyph, k);
        for (uint8_t r = m; r; --r, o = HGC_down(o)) {
            uint16_t a = o;
            uint8_t acc = 0, keep = keepleft;
            unsigned cnt = c;
            for (int i = W - 1; i >= 0; --i) {
                unsigned bit = (v >> i) & 1;
                for (uint8_t t = n; t; --t) {
                    acc = uint8_t(acc << 1 | bit);
                    if (++cnt == 8) {
                        HGC_putbyte(fb, a++, acc, keep, OR);
                        keep = 0;
                        cnt = 0;
                    }
                }
            }
            // W * n is a whole number of bytes, so c bits are left over
            if (c) HGC_putbyte(fb, a, uint8_t(acc << (8 - c)), keepright, OR);
        }
    }
}

}  // namespace

void HGC_hputfont8x16(int16_t x, int16_t y, const uint8_t* glyph, int16_t, int16_t) {
    HGC_putglyph<8, false>(x, y, glyph);
}
void HGC_hputfont16x16(int16_t x, int16_t y, const uint8_t* glyph, int16_t, int16_t) {
    HGC_putglyph<16, false>(x, y, glyph);
}
void HGC_hputORfont8x16(int16_t x, int16_t y, const uint8_t* glyph, int16_t, int16_t) {
    HGC_putglyph<8, true>(x, y, glyph);
}
void HGC_hputORfont16x16(int16_t x, int16_t y, const uint8_t* glyph, int16_t, int16_t) {
    HGC_putglyph<16, true>(x, y, glyph);
}
void HGC_hputfont8nx16m(int16_t x, int16_t y, const uint8_t* glyph, int16_t, int16_t) {
    HGC_putglyphmag<8, false>(x, y, glyph);
}
void HGC_hputfont16nx16m(int16_t x, int16_t y, const uint8_t* glyph, int16_t, int16_t) {
    HGC_putglyphmag<16, false>(x, y, glyph);
}
void HGC_hputORfont8nx16m(int16_t x, int16_t y, const uint8_t* glyph, int16_t, int16_t) {
    HGC_putglyphmag<8, true>(x, y, glyph);
}
void HGC_hputORfont16nx16m(int16_t x, int16_t y, const uint8_t* glyph, int16_t, int16_t) {
    HGC_putglyphmag<16, true>(x, y, glyph);
}
