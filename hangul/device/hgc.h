// The Hercules driver's own header: the twenty primitives, frame-buffer
// addressing and the far byte movers.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "handev.h"

// ---- The primitives (installed into the CN_HGC_ connectors) ---------------
#define HGC_DECLARE_PRIMITIVE(ret, name, params) ret HGC_##name params;
HAN_PRIMITIVES(HGC_DECLARE_PRIMITIVE)
#undef HGC_DECLARE_PRIMITIVE

// ---- Far byte movers (glyph assembly in text output) ------------------------
void farmemcpy(uint8_t* dest, const uint8_t* src, uint16_t count);
void farmemadd(uint8_t* dest, const uint8_t* src, uint16_t count);

// ---- Frame-buffer addressing ---------------------------------------------------
// Scan line y lies in bank y mod 4, at line y div 4 of that bank.
inline uint16_t HGC_addr(uint16_t x, uint16_t y) {
    return uint16_t(0x2000 * (y & 3) + _bpsl * (y >> 2) + (x >> 3));
}

// Signed form for the sprite: a negative y lands in the bank of its
// remainder, as the divide of the adapter code gave it.
inline uint16_t HGC_iaddr(int16_t x, int16_t y) {
    int16_t q = int16_t(y / 4), r = int16_t(y % 4);
    return uint16_t(r * 0x2000 + q * _bpsl + (x >> 3));
}

// The frame buffer is 32 KB. Every access wraps its offset inside it, so no
// argument, however wild, reaches memory beside the display page.
constexpr uint16_t HGC_FBSIZE = 0x8000;
constexpr uint16_t HGC_FBMASK = HGC_FBSIZE - 1;

inline uint8_t* HGC_fb(void) { return MK_FP(_dispseg, 0); }

// One scan line down: bank 3 wraps to bank 0 of the next line group. The
// form with bpsl lets a loop keep the line length in a register.
inline uint16_t HGC_down(uint16_t o, uint16_t bpsl) {
    o = uint16_t(o + 0x2000);
    if (int16_t(o) < 0) o = uint16_t(o - 0x8000 + bpsl);
    return o;
}
inline uint16_t HGC_down(uint16_t o) { return HGC_down(o, uint16_t(_bpsl)); }

// One scan line up: bank 0 wraps to bank 3 of the previous line group.
inline uint16_t HGC_up(uint16_t o) {
    o = uint16_t(o - 0x2000);
    if (int16_t(o) < 0) o = uint16_t(o + 0x8000 - _bpsl);
    return o;
}

// The byte columns of a rectangle x .. x + width - 1: a head byte (when x
// is not on a byte boundary, c = x mod 8) with its mask, whole bytes, and a
// tail byte with the mask of its leftmost pixels (0 when there is none).
struct HGC_columns {
    unsigned c;
    uint8_t head;
    uint32_t whole;
    uint8_t tail;
};

inline HGC_columns HGC_columnsof(int16_t x, uint16_t width) {
    HGC_columns k{unsigned(x & 7), 0, 0, 0};
    uint32_t remaining = width;
    if (k.c) {
        k.head = uint8_t(0xFF >> k.c);
        if (width + k.c < 8) {
            unsigned r = 8 - k.c - width;
            k.head = uint8_t((k.head >> r) << r);
            remaining = 0;
        } else {
            remaining = width + k.c - 8;
        }
    }
    k.whole = remaining / 8;
    k.tail = uint8_t(~(0xFF >> (remaining % 8)));
    return k;
}

// Byte o of the frame buffer through mask m: (screen AND NOT m) OR (v AND m).
inline void HGC_merge(uint8_t* fb, uint16_t o, uint8_t v, uint8_t m) {
    uint8_t& b = fb[o & HGC_FBMASK];
    b = uint8_t((b & ~m) | (v & m));
}

// Eight bytes as one value with the first byte highest, so that bit 63 is
// the leftmost pixel.
inline uint64_t HGC_bigendian(uint64_t v) {
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(v);
    return v;
}

// Reads p[0] up to p[avail - 1] only (avail >= 1); bytes past them count as
// 0. Near the end of a buffer of at least eight bytes (p - before is its
// start) the eight bytes that end it are read instead.
inline uint64_t HGC_be64(const uint8_t* p, uint64_t avail, uint64_t before) {
    uint64_t v = 0;
    if (avail >= 8) {
        std::memcpy(&v, p, 8);
        return HGC_bigendian(v);
    }
    if (before + avail >= 8) {
        std::memcpy(&v, p + avail - 8, 8);
        return HGC_bigendian(v) << (8 * (8 - avail));
    }
    for (uint64_t i = 0; i < avail; ++i) v |= uint64_t(p[i]) << (56 - 8 * i);
    return v;
}

// Eight frame-buffer bytes from offset o through a mask, as one access
// when they lie before the end of the frame buffer. Bytes whose mask is 0
// are written back as they were.
inline void HGC_merge64(uint8_t* fb, uint16_t o, uint64_t v, uint64_t m) {
    o &= HGC_FBMASK;
    if (o <= HGC_FBSIZE - 8) {
        uint64_t b;
        std::memcpy(&b, fb + o, 8);
        b = HGC_bigendian(b);
        b = HGC_bigendian((b & ~m) | (v & m));
        std::memcpy(fb + o, &b, 8);
        return;
    }
    for (int i = 0; i < 8; ++i) {
        uint8_t mb = uint8_t(m >> (56 - 8 * i));
        if (mb) HGC_merge(fb, uint16_t(o + i), uint8_t(v >> (56 - 8 * i)), mb);
    }
}

// Runs of whole bytes. A run is moved as one block up to the end of the
// frame buffer and goes on at its start; on the screen that gives exactly
// the aligned word moves of the adapter's own code.
inline uint16_t HGC_runpiece(uint16_t o, uint32_t count) {
    uint32_t room = HGC_FBSIZE - o;
    return uint16_t(count < room ? count : room);
}

// Block and bar rows are short: up to a whole scan line (80 bytes) and a
// little more they are moved in 16-byte pieces inline, which costs less
// than a call of the C library; longer rows go to it. Pieces may overlap
// one another; source and destination never do.
inline void HGC_copy16(uint8_t* d, const uint8_t* s) { std::memcpy(d, s, 16); }

[[gnu::always_inline]] inline void HGC_copybytes(uint8_t* d, const uint8_t* s, uint32_t k) {
    if (k > 128) {
        std::memcpy(d, s, k);
    } else if (k > 64) {
        uint32_t i = 0;
        for (; i + 16 <= k; i += 16) HGC_copy16(d + i, s + i);
        if (i < k) HGC_copy16(d + k - 16, s + k - 16);
    } else if (k > 32) {
        HGC_copy16(d, s), HGC_copy16(d + 16, s + 16);
        HGC_copy16(d + k - 32, s + k - 32), HGC_copy16(d + k - 16, s + k - 16);
    } else if (k >= 16) {
        HGC_copy16(d, s);
        HGC_copy16(d + k - 16, s + k - 16);
    } else if (k >= 8) {
        std::memcpy(d, s, 8);
        std::memcpy(d + k - 8, s + k - 8, 8);
    } else if (k >= 4) {
        std::memcpy(d, s, 4);
        std::memcpy(d + k - 4, s + k - 4, 4);
    } else if (k >= 2) {
        std::memcpy(d, s, 2);
        std::memcpy(d + k - 2, s + k - 2, 2);
    } else if (k) {
        d[0] = s[0];
    }
}

inline void HGC_fill(uint8_t* fb, uint16_t o, uint32_t count, uint8_t v) {
    uint8_t pattern[64];
    std::memset(pattern, v, sizeof pattern);
    for (o &= HGC_FBMASK; count;) {
        uint16_t k = HGC_runpiece(o, count);
        if (k > 64)
            std::memset(fb + o, v, k);
        else
            HGC_copybytes(fb + o, pattern, k);
        count -= k;
        o = uint16_t((o + k) & HGC_FBMASK);
    }
}

inline void HGC_store(uint8_t* fb, uint16_t o, const uint8_t* src, uint32_t count) {
    o &= HGC_FBMASK;
    if (o + count <= HGC_FBSIZE) return HGC_copybytes(fb + o, src, count);
    for (; count;) {
        uint16_t k = HGC_runpiece(o, count);
        HGC_copybytes(fb + o, src, k);
        src += k;
        count -= k;
        o = uint16_t((o + k) & HGC_FBMASK);
    }
}

inline void HGC_load(const uint8_t* fb, uint16_t o, uint8_t* dst, uint32_t count) {
    o &= HGC_FBMASK;
    if (o + count <= HGC_FBSIZE) return HGC_copybytes(dst, fb + o, count);
    for (; count;) {
        uint16_t k = HGC_runpiece(o, count);
        HGC_copybytes(dst, fb + o, k);
        dst += k;
        count -= k;
        o = uint16_t((o + k) & HGC_FBMASK);
    }
}
