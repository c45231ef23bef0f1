// The board: building a fresh machine, the poll points where the outside
// world (keys, time, the front-end) meets the program, and idle.
#include <chrono>
#include <thread>

#include "devices.h"

namespace {
pc::Config cfg;
pc::Frontend* fe;
uint64_t resets;
double wake_ms = -1;  // while in pc_idle_until: when the program looks again

void check_stall() {
    if (fe || cfg.stall_ms <= 0 || pc::input_pending()) return;
    if (pc::clock_ms() - pc::dev::kbdc_last_activity_ms() > cfg.stall_ms) throw pc::NoInput{};
}
}  // namespace

void pc_idle(void) {
    using namespace pc;
    dev::clock_poll_step();
    bool got = input_deliver();
    if (!got && !input_pending()) {
        dev::wait_frame();
        input_deliver();
    }
    if (fe) fe->poll(Poll::idle);
    dev::end_if_requested();
}

void pc_idle_until(long tick) {
    struct Woken {
        ~Woken() { wake_ms = -1; }
    } woken;
    wake_ms = double(tick) * 1000.0 / CLK_TCK;
    pc_idle();
}

namespace pc {

double idle_wake_ms() { return wake_ms; }

void reset(const Config& c) {
    ++resets;
    wake_ms = -1;
    cfg = c;
    if (cfg.heap_bytes > 0x7FFFFFF0ul) cfg.heap_bytes = 0x7FFFFFF0ul;
    if (cfg.fonts_dir.empty()) cfg.fonts_dir = dev::default_fonts_dir();
    dev::memory_reset();
    dev::interrupts_reset();
    dev::clock_reset(cfg.clock);
    dev::kbdc_reset();
    dev::bioskbd_reset();
    dev::mouse_reset();
    dev::video_reset(cfg);
    dev::heap_reset(cfg.heap_bytes);
    dev::dos_reset();
    dev::host_services_reset();
}

const Config& config() { return cfg; }

uint64_t reset_count() { return resets; }

size_t input_pending() { return kbd_pending() + mouse_pending(); }

// A key byte first, else a mouse event: one a poll point, so that a loop
// sees every change.
bool input_deliver() { return kbd_deliver() || mouse_deliver(); }

void set_frontend(Frontend* f) { fe = f; }

namespace dev {

Frontend* frontend() { return fe; }

bool poll_point(Poll kind) {
    clock_poll_step();
    bool got = input_deliver();
    if (fe) fe->poll(kind);
    end_if_requested();
    check_stall();
    return got;
}

void wait_frame() {
    if (fe) {
        fe->wait_input(int(frame_ms + 0.5));
    } else if (config().clock == ClockMode::host) {
        std::this_thread::sleep_for(std::chrono::microseconds(long(frame_ms * 1000)));
    }
    if (!input_pending()) clock_frame_step();
    end_if_requested();
    check_stall();
}

}  // namespace dev
}  // namespace pc
