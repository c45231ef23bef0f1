// The Hercules driver against the reference model: both display pages are
// filled with noise, the model draws on a copy of all memory, the driver on
// the machine, and the two memories must be equal byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hgc.h"
#include "machine_fixture.h"
#include "refmodel.h"

class HgcTest : public MachineTest {
  protected:
    std::mt19937 rng{20261220};
    std::vector<uint8_t> expect;
    window_t clip{};

    void SetUp() override {
        MachineTest::SetUp();
        _bpsl = 80;
        _dispseg = 0xB000;
        _xmag = _ymag = 1;
        clip = window_t{};
        set_clip(0, 0, 639, 399);
        _sprwinp = &clip;
        noise();
    }
    void TearDown() override {
        _sprwinp = &_fullscrwin;
        _xmag = _ymag = 1;
        MachineTest::TearDown();
    }

    int rnd(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool coin() { return rnd(0, 1) != 0; }
    // Mostly short, sometimes up to the limit: both the in-byte and the
    // whole-byte paths get exercised.
    int size(int limit) { return rnd(0, 2) ? rnd(1, limit < 20 ? limit : 20) : rnd(1, limit); }

    std::vector<uint8_t> bytes(size_t n) {
        std::vector<uint8_t> v(n);
        for (auto& b : v) b = uint8_t(rnd(0, 255));
        return v;
    }

    // Colours whose low byte and whole value disagree, and the plain ones.
    int16_t colour() {
        static const int16_t pool[] = {0, 1, 15, 255, 256, 257, -1, -256, 0x7F00, 0x0080};
        return pool[rnd(0, int(std::size(pool)) - 1)];
    }

    void set_clip(int16_t left, int16_t top, int16_t right, int16_t bottom) {
        clip.left = left, clip.top = top, clip.right = right, clip.bottom = bottom;
        clip.width = int16_t(right - left + 1), clip.height = int16_t(bottom - top + 1);
    }

    // Both pages, B000:0000 to BFFF:000F.
    void noise() {
        uint8_t* mem = pc::memory() + 0xB0000;
        for (int i = 0; i < 0x10000; ++i) mem[i] = uint8_t(rng());
    }

    void page(uint16_t seg) { _dispseg = seg; }
    void random_page() { page(coin() ? 0xB000 : 0xB800); }
    uint8_t* screen() { return pc::memory() + size_t(_dispseg) * 16; }

    // A copy of all memory as it is now; returns the current page in it, for
    // the model to draw on.
    uint8_t* model() {
        expect.assign(pc::memory(), pc::memory() + pc::memory_size);
        return expect.data() + size_t(_dispseg) * 16;
    }

    // All of memory equals the model's copy; on a difference, says where.
    ::testing::AssertionResult same() {
        const uint8_t* mem = pc::memory();
        if (std::memcmp(mem, expect.data(), pc::memory_size) == 0) return ::testing::AssertionSuccess();
        for (size_t a = 0; a < pc::memory_size; ++a) {
            if (mem[a] == expect[a]) continue;
            char buf[160];
            size_t base = size_t(_dispseg) * 16;
            if (a >= base && a < base + ref::page_bytes) {
                size_t o = a - base;
                int bank = int(o / 0x2000), line = int(o % 0x2000 / 80), col = int(o % 80);
                std::snprintf(buf, sizeof buf, "offset 0x%04zx (y %d, x %d..%d): got %02x, want %02x", o,
                              4 * line + bank, 8 * col, 8 * col + 7, mem[a], expect[a]);
            } else {
                std::snprintf(buf, sizeof buf, "outside the page at 0x%05zx: got %02x, want %02x", a, mem[a],
                              expect[a]);
            }
            return ::testing::AssertionFailure() << buf;
        }
        return ::testing::AssertionSuccess();
    }
};
