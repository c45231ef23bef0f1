// Shared set-up for the keyboard-input tests: the machine and typist of
// typist.h, a fresh full-screen window with the fonts before every test,
// and the screen as pixels.
#pragma once

#include <gtest/gtest.h>

#include "typist.h"

namespace intest {

inline std::string source_dir() {
    const char* s = std::getenv("GLYPHED_SOURCE");
    return s ? s : ".";
}

class Input : public ::testing::Test {
  protected:
    void SetUp() override {
        // lets go of anything a stalled test left held, and drops its keys
        fresh_input();
        _hclrscr(0, 0, 640, 400, 0);
    }
    void TearDown() override {
        pc::set_frontend(nullptr);
        EXPECT_EQ(typist.unknown, "") << "keys that no key types";
        typist.unknown.clear();
    }
};

// ---- The screen -----------------------------------------------------------------

inline std::vector<uint8_t> screen() {
    std::vector<uint8_t> px(640 * 400);
    pc::screen_bitmap(px.data());
    return px;
}

inline std::vector<uint8_t> cut(const std::vector<uint8_t>& px, int x, int y, int w, int h) {
    std::vector<uint8_t> out;
    for (int r = y; r < y + h; ++r)
        for (int c = x; c < x + w; ++c) out.push_back(px[size_t(r) * 640 + size_t(c)]);
    return out;
}

// The pixels that `text` drawn at absolute (x, y) gives over `cells` cells,
// drawn on a scratch copy of the area (the screen is put back).
inline std::vector<uint8_t> rendered(int x, int y, const char* text, int cells, bool reverse = false) {
    int w = cells * 8;
    std::vector<uint8_t> block(size_t(himagesize(-x, -y, -(x + w - 1), -(y + 15))));
    hgetimage(-x, -y, -(x + w - 1), -(y + 15), block.data());
    _hclrscr(int16_t(x), int16_t(y), int16_t(w), 16, 0);
    if (reverse) hsetreverse(1);
    hputspxy(int16_t(-x), int16_t(-y), text);
    if (reverse) hsetreverse(0);
    std::vector<uint8_t> px = cut(screen(), x, y, w, 16);
    hputimage(-x, -y, block.data());
    return px;
}

}  // namespace intest
