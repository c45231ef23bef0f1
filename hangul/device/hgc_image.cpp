// Hercules image blocks: capturing a rectangle's frame-buffer bytes, and
// drawing them back at any bit phase.
#include "hgc.h"

namespace {

inline void HGC_rotate(uint8_t* p, uint32_t count, unsigned r) {
    for (uint32_t i = 0; i < count; ++i) p[i] = uint8_t(p[i] >> r | p[i] << (8 - r));
}

}  // namespace

void HGC_hgetimage(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t* data) {
    const uint8_t* fb = HGC_fb();
    int16_t n = int16_t(((x + width - 1) >> 3) - (x >> 3) + 1);
    _setblockword(data, int16_t(x & 7));
    _setblockword(data + 2, n);
    uint8_t* row = data + 4;
    uint16_t o = HGC_addr(x, y);
    for (uint16_t h = uint16_t(height); h; --h, row += uint16_t(n), o = HGC_down(o))
        HGC_load(fb, o, row, uint16_t(n));
}

// Pixel i of a block row is bit p + i of the row, pixel i of the screen row
// bit q + i. For a different phase the rows are first rotated right by
// (q - p) mod 8: then every screen byte is the staying part of one rotated
// byte ORed with the wrapped part of its neighbour, whole-byte work only.
// The rows are rotated back before returning, so the block is unchanged.
void HGC_hputimage(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t* data) {
    int16_t p = _blockword(data), n = _blockword(data + 2);
    // A block read from a file is not checked by its reader: one whose phase
    // is out of range or whose rows are shorter than its pixels need is not
    // drawn, rather than read beyond its rows.
    if (p < 0 || p > 7 || n < ((p + width - 1) >> 3) + 1) return;
    uint8_t* fb = HGC_fb();
    uint8_t* rows = data + 4;
    const uint32_t ns = uint32_t(((p + width - 1) >> 3) + 1);  // source bytes a row uses
    const int q = x & 7;
    const uint32_t nd = uint32_t(((q + width - 1) >> 3) + 1);  // screen bytes a row covers
    uint8_t head = uint8_t(0xFF >> q);
    if (q + width < 8) head = uint8_t(head & (0xFF << (8 - q - width)));
    unsigned t = (q + width) & 7;
    uint8_t tail = t ? uint8_t(~(0xFF >> t)) : 0xFF;
    uint16_t o = HGC_addr(x, y);

    if (q == p) {
        // Edge bytes that the rectangle covers whole are copied with the rest.
        const uint32_t lo = head == 0xFF ? 0 : 1;
        const uint32_t hi = nd >= 2 && tail != 0xFF ? nd - 1 : nd;
        const uint32_t mid = hi > lo ? hi - lo : 0;
        const uint16_t step = uint16_t(n), bpsl = uint16_t(_bpsl);
        for (uint16_t h = uint16_t(height); h; --h, rows += step) {
            if (lo) HGC_merge(fb, o, rows[0], head);
            const uint16_t a = uint16_t((o + lo) & HGC_FBMASK);
            if (a + mid <= HGC_FBSIZE)
                HGC_copybytes(fb + a, rows + lo, mid);
            else
                HGC_store(fb, a, rows + lo, mid);
            if (hi < nd) HGC_merge(fb, uint16_t(o + hi), rows[hi], tail);
            o = HGC_down(o, bpsl);  // the global's value kept in a register
        }
        return;
    }

    const unsigned r = (q - p) & 7;
    const uint8_t lo = uint8_t(0xFF >> r), hi = uint8_t(~lo);
    // Screen byte j takes the staying part of rotated byte j + k and the
    // wrapped part of byte j + k - 1: k is 1 when the shift is to the left.
    const uint32_t k = q < p ? 1 : 0;
    const uint32_t total = uint32_t(uint16_t(height)) * uint16_t(n);
    HGC_rotate(rows, total, r);
    // the first and last screen bytes may lack a neighbour in the block row
    auto src = [&](const uint8_t* s, uint32_t i) -> uint8_t { return i < ns ? s[i] : 0; };
    auto edge = [&](const uint8_t* s, uint32_t j) -> uint8_t {
        return uint8_t((src(s, j + k) & lo) | (j + k >= 1 ? src(s, j + k - 1) & hi : 0));
    };
    for (uint16_t h = uint16_t(height); h; --h, rows += uint16_t(n), o = HGC_down(o)) {
        HGC_merge(fb, o, edge(rows, 0), head);
        if (nd < 2) continue;
        // whole bytes, in pieces that end where the frame buffer wraps
        uint16_t a = uint16_t(o + 1);
        for (uint32_t j = 1; j < nd - 1;) {
            a &= HGC_FBMASK;
            uint16_t len = HGC_runpiece(a, nd - 1 - j);
            uint8_t* d = fb + a;
            const uint8_t* s = rows + j + k;
            for (uint16_t i = 0; i < len; ++i) d[i] = uint8_t((s[i] & lo) | (s[i - 1] & hi));
            j += len;
            a = uint16_t(a + len);
        }
        HGC_merge(fb, uint16_t(o + nd - 1), edge(rows, nd - 1), tail);
    }
    HGC_rotate(data + 4, total, 8 - r);
}
