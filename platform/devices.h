// How the stand-in's devices reach each other. Private to platform/*.cpp:
// neither the system's code nor the front-ends include this.
#pragma once

#include <cstdint>
#include <string>

#include "machine.h"

namespace pc::dev {

// memory.cpp
void memory_reset();

// interrupts.cpp: the processor's interrupt flag and vector table.
void interrupts_reset();
bool interrupts_enabled();
void set_interrupt_flag(bool on);
// Runs the handler in `intno` as the hardware would: flag cleared on
// entry, restored on return. A null vector swallows the interrupt.
void raise_interrupt(int intno);

// hercules.cpp: the monochrome adapter's ports (absent on colour profiles).
void hercules_reset(Adapter a);
bool hercules_in(uint16_t port, uint8_t* value);
bool hercules_out(uint16_t port, uint8_t value);
// What the BIOS does to the adapter when it sets text mode 7.
void hercules_text_mode();
// The linear address of the graphics page the monitor shows, 0 when it
// shows no graphics.
uint32_t hercules_graphics_page();

// video_bios.cpp
void video_reset(const Config& cfg);
void int10(const REGS* in, REGS* out);

// keyboard_controller.cpp: the keyboard's byte queue, port 0x60 and the PIC.
void kbdc_reset();
uint8_t kbdc_data();
void pic_command(uint8_t value);
double kbdc_last_activity_ms();
// The keys that the bytes passed so far leave down, by make code: plain, and
// sent after 0xE0 (grey keys, and the fake Shifts around them). While a
// handler runs, its own byte is not in yet.
struct KeysDown {
    bool plain[128], grey[128];
    bool e0;      // the last byte was the 0xE0 prefix
    int e1_left;  // bytes of a Pause sequence still to come
};
const KeysDown& kbdc_down();
// Bytes raised as IRQ 1 so far (counted once the handler returns).
unsigned long kbdc_delivered();

// bios_keyboard.cpp
void bioskbd_reset();
void int16(const REGS* in, REGS* out);

// mouse.cpp: the mouse's event queue and its driver on int 33h.
void mouse_reset();
void int33(const REGS* in, REGS* out);
// The adapter changed mode or page under the pointer.
void mouse_screen_changed();

// clock.cpp
void clock_reset(ClockMode mode);
void clock_poll_step();   // the fixed step of one poll point (virtual clock)
void clock_frame_step();  // a frame waited without input (virtual clock)

// dos.cpp
void dos_reset();
std::string default_fonts_dir();
// A file that is to take the place of `name` in the folder open in dir:
// written under a fresh private name there, locked while it is written, and
// renamed over `name` at dos_fcommit. Never through a link, never in place.
FILE* create_at(int dir, const std::string& name);
// Removes the temporary files of create_at and dos_fcreate that a killed
// run left in the folder open in dir (pc::clean_temporary_files).
void clean_temporaries(int dir);

// host_services.cpp
// At a poll point: a pending end request ends the program (dos_exit(1)).
void end_if_requested();
void host_services_reset();

// recovery.cpp
// True for a DOS name of the recovery files' kind, with the state folder's
// descriptor (-1 when there is none to use) and the file's name in it.
bool recovery_file(const char* dos_name, int* dir, std::string* name);
void recovery_reset();

// far_heap.cpp
void heap_reset(unsigned long capacity);

// machine.cpp: poll points and the front-end.
Frontend* frontend();
// One poll point: steps the clock, delivers at most one byte, tells the
// front-end. Returns true when a byte was delivered.
bool poll_point(Poll kind);
// A wait for input of at most one display frame.
void wait_frame();

}  // namespace pc::dev
