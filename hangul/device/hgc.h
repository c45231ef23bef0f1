// The Hercules driver's own header: the twenty primitives, frame-buffer
// addressing and the far byte movers.
#pragma once

#include <cstdint>
#include <cstring>

#include "hangul.h"

// ---- The primitives (installed into the CN_HGC_ connectors) ---------------
#define HGC_DECLARE_PRIMITIVE(ret, name, params) ret HGC_##name params;
HAN_PRIMITIVES(HGC_DECLARE_PRIMITIVE)
#undef HGC_DECLARE_PRIMITIVE

// ---- Far byte movers (glyph assembly in text output) ------------------------
void farmemcpy(uint8_t* dest, const uint8_t* src, uint16_t count);
void farmemadd(uint8_t* dest, const uint8_t* src, uint16_t count);

// ---- Frame-buffer addressing ---------------------------------------------------
uint16_t HGC_addr(uint16_t x, uint16_t y);
uint16_t HGC_iaddr(int16_t x, int16_t y);

// The frame buffer is 32 KB. Every access wraps its offset inside it, so no
// argument, however wild, reaches memory beside the display page.
constexpr uint16_t HGC_FBSIZE = 0x8000;
constexpr uint16_t HGC_FBMASK = HGC_FBSIZE - 1;

inline uint8_t* HGC_fb(void) { return MK_FP(_dispseg, 0); }

// One scan line down: bank 3 wraps to bank 0 of the next line group.
inline uint16_t HGC_down(uint16_t o) {
    o = uint16_t(o + 0x2000);
    if (int16_t(o) < 0) o = uint16_t(o - 0x8000 + _bpsl);
    return o;
}

// One scan line up: bank 0 wraps to bank 3 of the previous line group.
inline uint16_t HGC_up(uint16_t o) {
    o = uint16_t(o - 0x2000);
    if (int16_t(o) < 0) o = uint16_t(o + 0x8000 - _bpsl);
    return o;
}

// Byte o of the frame buffer through mask m: (screen AND NOT m) OR (v AND m).
inline void HGC_merge(uint8_t* fb, uint16_t o, uint8_t v, uint8_t m) {
    uint8_t& b = fb[o & HGC_FBMASK];
    b = uint8_t((b & ~m) | (v & m));
}

// Runs of whole bytes. A run is moved as one block up to the end of the
// frame buffer and goes on at its start; on the screen that gives exactly
// the aligned word moves of the adapter's own code.
inline uint16_t HGC_runpiece(uint16_t o, uint32_t count) {
    uint32_t room = HGC_FBSIZE - o;
    return uint16_t(count < room ? count : room);
}

inline void HGC_fill(uint8_t* fb, uint16_t o, uint32_t count, uint8_t v) {
    for (o &= HGC_FBMASK; count;) {
        uint16_t k = HGC_runpiece(o, count);
        std::memset(fb + o, v, k);
        count -= k;
        o = uint16_t((o + k) & HGC_FBMASK);
    }
}

inline void HGC_store(uint8_t* fb, uint16_t o, const uint8_t* src, uint32_t count) {
    for (o &= HGC_FBMASK; count;) {
        uint16_t k = HGC_runpiece(o, count);
        std::memcpy(fb + o, src, k);
        src += k;
        count -= k;
        o = uint16_t((o + k) & HGC_FBMASK);
    }
}

inline void HGC_load(const uint8_t* fb, uint16_t o, uint8_t* dst, uint32_t count) {
    for (o &= HGC_FBMASK; count;) {
        uint16_t k = HGC_runpiece(o, count);
        std::memcpy(dst, fb + o, k);
        dst += k;
        count -= k;
        o = uint16_t((o + k) & HGC_FBMASK);
    }
}
