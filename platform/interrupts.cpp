// The processor's interrupt flag and its vector table. Vectors hold host
// function pointers; the table itself is not in emulated memory.
#include "devices.h"

namespace {
interrupt_t vectors[256];
bool iflag = true;
}  // namespace

void disable(void) { iflag = false; }
void enable(void) { iflag = true; }

interrupt_t dos_getvect(int intno) { return vectors[intno & 0xFF]; }
void dos_setvect(int intno, interrupt_t handler) { vectors[intno & 0xFF] = handler; }

namespace pc::dev {

void interrupts_reset() {
    for (auto& v : vectors) v = nullptr;
    iflag = true;
}

bool interrupts_enabled() { return iflag; }
void set_interrupt_flag(bool on) { iflag = on; }

void raise_interrupt(int intno) {
    // The flags pushed on entry come back with IRET, even if the handler
    // left the flag otherwise or unwound (dos_exit from a handler).
    struct Restore {
        bool saved;
        ~Restore() { iflag = saved; }
    } restore{iflag};
    iflag = false;
    if (interrupt_t h = vectors[intno & 0xFF]) h();
}

}  // namespace pc::dev
