// The timer: 18.2 ticks a second, from the host's monotonic clock or from a
// virtual clock that moves only at poll points (a script then gives the
// same screens on every run).
#include <chrono>
#include <cmath>

#include "devices.h"

namespace {
using steady = std::chrono::steady_clock;

pc::ClockMode mode = pc::ClockMode::virtual_ticks;
double virtual_ms;
double host_offset_ms;
steady::time_point host_start = steady::now();
}  // namespace

long biosclock(void) {
    pc::dev::poll_point(pc::Poll::clock);
    return long(std::floor(pc::clock_ms() * CLK_TCK / 1000.0));
}

namespace pc {

void clock_advance_ms(double ms) {
    if (ms <= 0) return;
    if (mode == ClockMode::virtual_ticks)
        virtual_ms += ms;
    else
        host_offset_ms += ms;
}

double clock_ms() {
    if (mode == ClockMode::virtual_ticks) return virtual_ms;
    return std::chrono::duration<double, std::milli>(steady::now() - host_start).count() + host_offset_ms;
}

namespace dev {

void clock_reset(ClockMode m) {
    mode = m;
    virtual_ms = 0;
    host_offset_ms = 0;
    host_start = steady::now();
}

void clock_poll_step() {
    if (mode == ClockMode::virtual_ticks) virtual_ms += poll_step_ms;
}

void clock_frame_step() {
    if (mode == ClockMode::virtual_ticks) virtual_ms += frame_ms;
}

}  // namespace dev
}  // namespace pc
