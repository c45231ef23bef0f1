// The I/O bus and the software-interrupt entry: each port and service goes
// to its device. Ports nobody answers read 0xFF, as an open bus does.
#include "devices.h"

uint8_t inportb(uint16_t port) {
    uint8_t v;
    if (pc::dev::hercules_in(port, &v)) return v;
    if (port == 0x60) return pc::dev::kbdc_data();
    return 0xFF;
}

void outportb(uint16_t port, uint8_t value) {
    if (pc::dev::hercules_out(port, value)) return;
    if (port == 0x20) pc::dev::pic_command(value);
}

int int86(int intno, const REGS* in, REGS* out) {
    REGS r = *in;  // in and out may be the same record
    r.x.flags = 0;
    switch (intno) {
    case 0x10: pc::dev::int10(&r, &r); break;
    case 0x16: pc::dev::int16(&r, &r); break;
    case 0x33: pc::dev::int33(&r, &r); break;
    default: break;
    }
    r.x.cflag = r.x.flags & FLAG_CARRY;
    *out = r;
    return r.x.ax;
}
