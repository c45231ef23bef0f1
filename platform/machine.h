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
// Names as on the command line: hercules, mda, ega, ega-mono, vga.
bool adapter_from_name(const std::string& name, Adapter* out);
const char* adapter_name(Adapter a);

enum class ClockMode { host, virtual_ticks };

struct Config {
    Adapter adapter = Adapter::hercules;
    unsigned long heap_bytes = 8ul * 1024 * 1024;  // rounded down to 16
    ClockMode clock = ClockMode::virtual_ticks;
    // EGA answers of int 10h 12h/BL=10h (ega, ega_mono and vga profiles).
    uint8_t ega_memory = 3;    // BL: 0 = 64 KB ... 3 = 256 KB
    uint8_t ega_switches = 9;  // CL
    // Where the five font names fall back to when not in the current dir.
    // Empty: fonts/ beside the executable if there is one, else the
    // source tree's fonts/.
    std::string fonts_dir;
    // Without a front-end, a program that waits this long (machine time)
    // for input that never comes raises NoInput instead of hanging; 0: never.
    double stall_ms = 60000;
    // The folder of the recovery files (default_state_dir() for a user's
    // run); empty: the program keeps none.
    std::string state_dir;
};

// A fresh machine: memory cleared, BIOS data area and video ROM set for
// the profile, vector 9 = the BIOS keyboard handler, heap emptied,
// exit handlers cleared, interrupts enabled, clock at 0.
void reset(const Config& cfg);
const Config& config();
// How many resets so far: whoever keeps far memory across calls knows
// by it whether the heap it took it from is still there.
uint64_t reset_count();

// ---- Program runs -----------------------------------------------------------
// dos_exit() unwinds to here with this exception after the handlers ran.
struct ProgramExit {
    int code;
};
// Runs fn (usually pcmain) and returns the exit code it ended with
// (a plain return gives its return value). Either way the exit handlers
// run, as a return from main does.
int run(int (*fn)(void));
// Thrown from a poll point when no front-end is set and the program has
// waited Config::stall_ms for input with none queued (tests: "the program
// is now idle"). Not caught by run().
struct NoInput {};

// ---- Keyboard controller ----------------------------------------------------
// Queue one scan-code byte from the keyboard. Bytes are raised as IRQ 1 one
// at a time at the poll points, never while interrupts are disabled.
void kbd_send(uint8_t byte);
size_t kbd_pending();
// Deliver what may be delivered now (what the poll points call): at most
// one byte, so that a loop sees a make code before its break code.
// Returns true when a byte went to vector 9.
bool kbd_deliver();
// BIOS keyboard buffer and shift flags (for tests and pacing).
size_t bios_keys_buffered();
uint8_t bios_shift_flags();
interrupt_t bios_keyboard_handler();
// Port 0x20 end-of-interrupt commands seen so far.
unsigned long eoi_count();

// ---- Mouse --------------------------------------------------------------------
// Events from the host's mouse (or touch), queued like key bytes and taken
// one at a time at the poll points. Positions are screen pixels (the
// driver keeps them inside 640 x 400); buttons 0 left, 1 right, 2 middle;
// wheel notches are positive toward the user (down the page).
void mouse_move(int x, int y);
void mouse_button(int button, bool down);
void mouse_wheel(int notches);
size_t mouse_pending();
bool mouse_deliver();
struct MouseState {
    int x, y;
    unsigned buttons;
    bool drawn;  // the pointer is on the screen now
};
MouseState mouse_state();
// Key bytes and mouse events not yet taken; and the delivery of one of
// them, as a poll point does it.
size_t input_pending();
bool input_deliver();

// ---- Poll points and front-ends ------------------------------------------------
// idle: end of every pc_idle() (one pass of a polling loop).
// bios_key: every int 16h call, after delivery, before the buffer is read.
// bios_key_wait: int 16h function 0 or 1 found the BIOS buffer empty and no
//   byte queued: the program asks the BIOS for a key that is not there.
// clock: every biosclock() read.
enum class Poll { idle, bios_key, bios_key_wait, clock };
// A front-end gets every poll point: it may pump host events, send keys,
// advance the virtual clock, present the screen or end the run (by
// throwing; dos_exit() from here runs the program's exit handlers).
struct Frontend {
    virtual ~Frontend() = default;
    virtual void poll(Poll kind) = 0;
    // Asked where a poll would wait for input (pc_idle, int 16h function 0
    // with an empty buffer): wait about `ms`. On the host clock a front-end
    // may wait longer while the program cannot tell: until input comes or
    // the clock shows a tick the program would read. With the virtual clock
    // the stand-in then advances the clock by one frame if still no byte is
    // queued, so the player may return at once.
    virtual void wait_input(int ms) = 0;
    // The program ends with code, its exit handlers done. A front-end that
    // cannot unwind the program's stack (the browser's) ends the run here
    // and never returns; the others let dos_exit() unwind to run().
    virtual void ending(int code) { (void)code; }
    // The program's title for its window (UTF-8).
    virtual void title(const std::string& text) { (void)text; }
};
void set_frontend(Frontend* fe);  // null: none (tests)
// The host asks the program to end (its window closed, a signal): at its
// next poll point it ends through dos_exit(1), its exit handlers run.
// Safe to call from a signal handler.
void request_end();
// The program's exit handlers, now, as dos_exit() runs them, for a host that
// goes away before the program can reach a poll point (a closing page). Run
// while the program waits at a poll point; it must not run on afterwards.
void run_exit_handlers();
// SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM and the other
// signals that would end the program become request_end().
void end_on_signals();
// $XDG_STATE_HOME/glyphed, else ~/.local/state/glyphed; without either, the
// same under the home the password file gives, else $TMPDIR/glyphed-UID.
std::string default_state_dir();

// ---- Clock ------------------------------------------------------------------------
// One display frame: what pc_idle() and the int 16h wait wait for input
// (the window may wait longer, see wait_input).
constexpr double frame_ms = 1000.0 / 60.0;
// Virtual clock: one poll point advances it by poll_step_ms.
constexpr double poll_step_ms = 1.0;
void clock_advance_ms(double ms);  // host clock: shifts it forward
// While the program waits in pc_idle_until: the machine time of the tick it
// waits for, when it looks again; else negative.
double idle_wake_ms();
double clock_ms();

// ---- Screen -------------------------------------------------------------------------
constexpr int screen_w = 640;
constexpr int screen_h = 400;
// What the monitor shows now: 640 x 400 bytes, 1 = lit. A text screen (or a
// graphics screen with the display off) is all 0.
void screen_bitmap(uint8_t* out);
// The same packed as the card holds it, the lines in order: 80 bytes a
// line, eight pixels a byte, bit 7 leftmost (an eighth of the bitmap).
constexpr int screen_line_bytes = screen_w / 8;
void screen_lines(uint8_t* out);
// Line y of the same in the display memory itself; null when the monitor
// shows no graphics (a dark line).
const uint8_t* screen_line(int y);
bool screen_is_graphics();
// Display page p is at linear 0xB0000 or 0xB8000 of memory().
uint8_t* memory();  // the 1 MiB (plus the 64 KiB above it)
constexpr size_t memory_size = 0x110000;

// ---- Hercules adapter state (for tests) -------------------------------------------
// Reads of 0x3BA per vertical retrace period, and how many of them see bit 7 set.
constexpr unsigned retrace_period_reads = 1024, retrace_reads = 128;
// For tests: bit 7 of the status port from fn instead of the model; fn gets
// the number of the read since it was installed, from 0. Null: the model.
// A reset puts the model back.
void hercules_status_override(bool (*fn)(unsigned long read));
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
// Walks the heap's own records; at the first that is wrong, says which on
// stderr and gives false.
bool heap_consistent();

// ---- Standard error capture (for tests) --------------------------------------------
// When capturing, dos_write(2) appends here instead of writing to stderr.
void capture_stderr(bool on);
std::string captured_stderr();

// ---- DOS names ----------------------------------------------------------------------
// The host path that dos_fopen() and friends use for a DOS name (Johab
// turned into UTF-8, backslashes into slashes), before the font fallback.
std::string host_name(const char* dos_name);
// Where dos_fopen(name, read mode) looks: the name itself, or for one of the
// five font names missing from the current directory, the fonts directory.
std::string resolve_read_name(const char* dos_name);
// dos_fcreate on a host path (the converter's files): the same safe save,
// ended with dos_fcommit.
FILE* create_file(const std::string& path);
// A file the host writes directly (a screenshot, a dump): made or cut to
// nothing, but never through a symbolic link, and never a FIFO or device.
FILE* create_output(const std::string& path);
// A regular file of bytes (not a device, a FIFO, a folder, nor one of the
// kernel's views under /proc and /sys).
bool is_plain_file(int fd);
// Removes the temporary files that saves killed midway left in the folder
// (only the user's own, and none a running save holds).
void clean_temporary_files(const std::string& folder);

// ---- PNG ---------------------------------------------------------------------------
enum class Phosphor { white, green, amber };
bool phosphor_from_name(const std::string& name, Phosphor* out);
uint32_t phosphor_rgb(Phosphor ph);  // 0xRRGGBB of a lit pixel; unlit is black
bool write_png(const std::string& path, const uint8_t* bitmap, Phosphor ph);

}  // namespace pc
