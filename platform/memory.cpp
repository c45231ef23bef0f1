// Real-mode memory: one 1 MiB array plus the 64 KiB above it, so that a
// pointer to any segment start can be indexed by any 16-bit offset without
// leaving the machine.
#include <cstring>
#ifndef __EMSCRIPTEN__
#include <sys/mman.h>
#endif

#include "devices.h"

namespace {
// Whole pages, so that a reset can hand them back instead of writing them.
alignas(4096) uint8_t mem[pc::memory_size];
static_assert(sizeof mem % 4096 == 0);

uint32_t linear(uint16_t seg, uint16_t off) { return ((uint32_t(seg) << 4) + off) & 0xFFFFF; }
}  // namespace

uint8_t* MK_FP(uint16_t seg, uint16_t off) { return mem + linear(seg, off); }
uint8_t peekb(uint16_t seg, uint16_t off) { return mem[linear(seg, off)]; }
void pokeb(uint16_t seg, uint16_t off, uint8_t value) { mem[linear(seg, off)] = value; }

// A word's two bytes each wrap on their own, as the 16-bit offset does.
uint16_t peek(uint16_t seg, uint16_t off) {
    return uint16_t(peekb(seg, off) | peekb(seg, uint16_t(off + 1)) << 8);
}
void poke(uint16_t seg, uint16_t off, uint16_t value) {
    pokeb(seg, off, uint8_t(value));
    pokeb(seg, uint16_t(off + 1), uint8_t(value >> 8));
}

namespace pc {
uint8_t* memory() { return mem; }
namespace dev {
// Pages given back read as zeros again and cost nothing until touched: a
// start touches only the few it uses.
void memory_reset() {
#ifndef __EMSCRIPTEN__
    if (madvise(mem, sizeof mem, MADV_DONTNEED) == 0) return;
#endif
    std::memset(mem, 0, sizeof mem);
}
}  // namespace dev
}  // namespace pc
