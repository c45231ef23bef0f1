// How long a front-end on the host's clock (the window, the page) waits for
// input where the program idles: nothing the program can see changes before.
#pragma once

#include <algorithm>
#include <cmath>

#include "pc.h"

namespace front {

// The longest wait: the program is woken once a second even so.
constexpr int idle_wait_max_ms = 1000;

// At now_ms (machine time) with the program last reading the clock at
// last_clock_read_ms and waking at wake_ms (pc::idle_wake_ms(), negative:
// not said): until just past that tick when it said one; else, when it read
// the clock within the last second, until the clock's next tick (it may be
// timing something: it can see a change only then); else idle_wait_max_ms.
inline int idle_wait_ms(double now_ms, double last_clock_read_ms, double wake_ms = -1) {
    if (wake_ms >= 0) return std::clamp(int(std::ceil(wake_ms - now_ms)) + 1, 1, idle_wait_max_ms);
    if (now_ms - last_clock_read_ms < 1000) {
        double tick_ms = 1000.0 / CLK_TCK;
        double next = (std::floor(now_ms / tick_ms) + 1) * tick_ms;
        return std::clamp(int(std::ceil(next - now_ms)) + 1, 1, int(tick_ms) + 2);
    }
    return idle_wait_max_ms;
}

}  // namespace front
