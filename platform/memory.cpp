// Real-mode memory: one 1 MiB array plus the 64 KiB above it, so that a
// pointer to any segment start can be indexed by any 16-bit offset without
// leaving the machine.
#include <cstring>

#include "devices.h"

namespace {
uint8_t mem[pc::memory_size];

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
void memory_reset() { std::memset(mem, 0, sizeof mem); }
}  // namespace dev
}  // namespace pc
