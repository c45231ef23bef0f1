// The part of the screen a new bitmap changes, so that a front-end hands
// on only that: a blinking cursor costs a cell, not a frame.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "machine.h"

namespace front {

struct Changed {
    int x, y, w, h;
};

// Where now differs from was (pc::screen_w x pc::screen_h, a byte a pixel):
// the smallest rectangle around every change; false when nothing differs.
inline bool changed_rect(const uint8_t* now, const uint8_t* was, Changed* out) {
    int x0 = pc::screen_w, x1 = -1, y0 = pc::screen_h, y1 = -1;
    for (int y = 0; y < pc::screen_h; ++y) {
        const uint8_t* n = now + size_t(y) * pc::screen_w;
        const uint8_t* w = was + size_t(y) * pc::screen_w;
        if (std::memcmp(n, w, pc::screen_w) == 0) continue;
        int l = 0, r = pc::screen_w - 1;
        while (n[l] == w[l]) ++l;
        while (n[r] == w[r]) --r;
        x0 = std::min(x0, l);
        x1 = std::max(x1, r);
        y0 = std::min(y0, y);
        y1 = y;
    }
    if (y1 < 0) return false;
    *out = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    return true;
}

}  // namespace front
