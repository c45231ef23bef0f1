// The host's side of the PC stand-in: what the front-ends (window, headless
// player) and the tests use to build a machine, feed it keys, step its clock
// and look at its screen. The system's code never includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc.h"

namespace pc {

enum class Adapter { hercules, mda, ega, ega_mono, vga };
bool adapter_from_name(const std::string& name, Adapter* out);
const char* adapter_name(Adapter a);

enum class ClockMode { host, virtual_ticks };

struct Config {
    Adapter adapter = Adapter::hercules;
    unsigned long heap_bytes = 8ul * 1024 * 1024;
    ClockMode clock = ClockMode::virtual_ticks;
    // EGA answers of int 10h 12h/BL=10h (ega and ega_mono profiles).
    uint8_t ega_memory = 3;    // BL: 0 = 64 KB ... 3 = 256 KB
    uint8_t ega_switches = 9;  // CL
    // Where the five font names fall back to when not in the current dir.
    std::string fonts_dir;
};

// A fresh machine: memory cleared, BIOS data area and video ROM set for
// the profile, vector 9 = the BIOS keyboard handler, heap emptied,
// exit handlers cleared, interrupts enabled, clock at 0.
void reset(const Config& cfg);
const Config& config();

// ---- Program runs -----------------------------------------------------------
// dos_exit() unwinds to here with this exception after the handlers ran.
struct ProgramExit {
    int code;
};
// Runs fn (usually pcmain) and returns the exit code it ended with
// (a plain return gives its return value).
int run(int (*fn)(void));

// ---- Keyboard controller ----------------------------------------------------
// Queue one scan-code byte from the keyboard. Bytes are raised as IRQ 1 one
// at a time at the poll points, never while interrupts are disabled.
void kbd_send(uint8_t byte);
size_t kbd_pending();
// Deliver what may be delivered now (what the poll points call).
void kbd_deliver();
// BIOS keyboard buffer and shift flags (for tests and pacing).
size_t bios_keys_buffered();
uint8_t bios_shift_flags();
interrupt_t bios_keyboard_handler();
// Port 0x20 end-of-interrupt commands seen so far.
unsigned long eoi_count();

// ---- Poll points and front-ends ------------------------------------------------
enum class Poll { idle, bios_key, bios_key_wait, clock };
// A front-end gets every poll point: it may pump host events, send keys,
// advance the virtual clock, present the screen or end the run.
struct Frontend {
    virtual ~Frontend() = default;
    virtual void poll(Poll kind) = 0;
    // Asked where a poll would wait for input: wait at most `ms`.
    virtual void wait_input(int ms) = 0;
};
void set_frontend(Frontend* fe);  // null: none (tests)

// ---- Clock ------------------------------------------------------------------------
void clock_advance_ms(double ms);  // virtual clock only
double clock_ms();

// ---- Screen -------------------------------------------------------------------------
constexpr int screen_w = 640;
constexpr int screen_h = 400;
// What the monitor shows now: 640 x 400 bytes, 1 = lit. A text screen (or a
// graphics screen with the display off) is all 0.
void screen_bitmap(uint8_t* out);
bool screen_is_graphics();
// Counts changes to the display memory or mode, so a front-end presents only
// when something changed.
uint64_t screen_generation();
// Linear address of display page p (0xB0000 or 0xB8000) in memory().
uint8_t* memory();  // the 1 MiB (plus the 64 KiB above it)
constexpr size_t memory_size = 0x110000;

// ---- Hercules adapter state (for tests) -------------------------------------------
struct HerculesState {
    uint8_t crtc_index;
    uint8_t crtc[18];
    uint8_t mode;    // last write to 0x3B8
    uint8_t config;  // last write to 0x3BF
};
HerculesState hercules_state();
uint8_t bios_video_mode();

// ---- Far heap (for tests) ------------------------------------------------------------
unsigned long heap_capacity();

// ---- Standard error capture (for tests) --------------------------------------------
// When capturing, dos_write(2) appends here instead of writing to stderr.
void capture_stderr(bool on);
std::string captured_stderr();

// ---- PNG ---------------------------------------------------------------------------
enum class Phosphor { white, green, amber };
bool write_png(const std::string& path, const uint8_t* bitmap, Phosphor ph);

}  // namespace pc
