// The part of the screen a new one changes, so that a front-end hands on
// only that: a blinking cursor costs a cell, not a frame.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "machine.h"

namespace front {

struct Changed {
    int x, y, w, h;
};

constexpr size_t screen_lines_size = size_t(pc::screen_line_bytes) * pc::screen_h;

// Where the screen (line(y) gives its line y as pc::screen_line does) differs
// from shown (as pc::screen_lines gives it): the smallest rectangle of pixels
// around every change, the changed lines copied into shown; false when
// nothing differs. Compared in place and packed, a look that finds no change
// reads the card's page and shown once, and a change copies only its lines.
template <class Line>
bool take_changed(Line line, uint8_t* shown, Changed* out) {
    constexpr int n = pc::screen_line_bytes;
    static constexpr uint8_t dark[n] = {};
    int x0 = pc::screen_w, x1 = -1, y0 = pc::screen_h, y1 = -1;
    for (int y = 0; y < pc::screen_h; ++y) {
        const uint8_t* a = line(y);
        if (!a) a = dark;
        uint8_t* b = shown + size_t(y) * n;
        if (std::memcmp(a, b, n) == 0) continue;
        int l = 0, r = n - 1;
        while (a[l] == b[l]) ++l;
        while (a[r] == b[r]) --r;
        // Bit 7 is the leftmost pixel of a byte.
        x0 = std::min(x0, 8 * l + std::countl_zero(uint8_t(a[l] ^ b[l])));
        x1 = std::max(x1, 8 * r + 7 - std::countr_zero(uint8_t(a[r] ^ b[r])));
        y0 = std::min(y0, y);
        y1 = y;
        std::memcpy(b, a, n);
    }
    if (y1 < 0) return false;
    *out = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    return true;
}

// The same for the machine's own screen.
inline bool take_screen_changes(uint8_t* shown, Changed* out) {
    return take_changed(pc::screen_line, shown, out);
}

// Pixel (x, y) of a screen as pc::screen_lines gives it.
inline bool lit(const uint8_t* lines, int x, int y) {
    return (lines[size_t(y) * pc::screen_line_bytes + x / 8] >> (7 - x % 8)) & 1;
}

}  // namespace front
