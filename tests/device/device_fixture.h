// A fresh machine and a library as a program finds it at start, for every
// test of the device layer.
#pragma once

#include <gtest/gtest.h>

#include "hangul.h"
#include "library_defaults.h"
#include "library_start.h"
#include "machine.h"

namespace devtest {

// Every test starts from the device layer as a program finds it.
inline void restore_library() { libdefaults::restore_device(); }

using libstart::start_library;

class Machine : public ::testing::Test {
  protected:
    void boot(pc::Config cfg = pc::Config{}) {
        restore_library();
        pc::reset(cfg);
    }
    void SetUp() override { boot(); }
    void TearDown() override { restore_library(); }
};

// A started library on the Hercules profile.
class Started : public Machine {
  protected:
    void SetUp() override {
        Machine::SetUp();
        start_library();
    }
    // Pixel of the screen, read straight from the frame buffer.
    static int pixel(int x, int y) {
        uint16_t o = uint16_t(0x2000 * (y % 4) + 80 * (y / 4) + x / 8);
        return (MK_FP(_dispseg, 0)[o] >> (7 - x % 8)) & 1;
    }
    static int count_set(int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += pixel(x, y);
        return n;
    }
};

}  // namespace devtest
