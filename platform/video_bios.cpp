// The adapter profiles as the video BIOS (int 10h), the BIOS data area's
// video fields and the video ROM show them.
#include <cstring>

#include "devices.h"

namespace {
using pc::Adapter;

constexpr uint16_t BDA = 0x40;
constexpr uint16_t EQUIPMENT = 0x10, CRT_MODE = 0x49, CRT_COLS = 0x4A, ACTIVE_PAGE = 0x62;

struct Profile {
    const char* name;
    bool mono;             // monochrome monitor: starts in mode 7
    bool ega_info;         // answers 12h/BL=10h
    bool display_combo;    // answers 1A00h
    const char* rom_id;    // 4 bytes at C000:0039, or null: no video ROM
    const uint8_t* modes;  // modes that int 10h 00h accepts, 0xFF-terminated
};

constexpr uint8_t mono_modes[] = {0x07, 0xFF};
constexpr uint8_t ega_modes[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0D, 0x0E, 0x10, 0xFF};
constexpr uint8_t ega_mono_modes[] = {0x07, 0x0F, 0xFF};
constexpr uint8_t vga_modes[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0xFF};

// In the order of pc::Adapter.
constexpr Profile profiles[] = {
    {"hercules", true, false, false, nullptr, mono_modes},
    {"mda", true, false, false, nullptr, mono_modes},
    {"ega", false, true, false, "IBM ", ega_modes},
    {"ega-mono", true, true, false, "IBM ", ega_mono_modes},
    {"vga", false, true, true, "Z449", vga_modes},
};

pc::Config cfg;

const Profile& profile() { return profiles[int(cfg.adapter)]; }

uint8_t columns(uint8_t mode) {
    return mode <= 1 || mode == 0x04 || mode == 0x05 || mode == 0x0D || mode == 0x13 ? 40 : 80;
}

bool accepts(uint8_t mode) {
    for (const uint8_t* m = profile().modes; *m != 0xFF; ++m)
        if (*m == mode) return true;
    return false;
}

void set_mode(uint8_t mode) {
    if (!accepts(mode)) return;
    pokeb(BDA, CRT_MODE, mode);
    poke(BDA, CRT_COLS, columns(mode));
    pokeb(BDA, ACTIVE_PAGE, 0);
    if (mode == 7) pc::dev::hercules_text_mode();
}
}  // namespace

namespace pc {

bool adapter_from_name(const std::string& name, Adapter* out) {
    for (size_t i = 0; i < sizeof profiles / sizeof profiles[0]; ++i)
        if (name == profiles[i].name) {
            *out = Adapter(i);
            return true;
        }
    return false;
}

const char* adapter_name(Adapter a) { return profiles[int(a)].name; }

uint8_t bios_video_mode() { return peekb(BDA, CRT_MODE); }

namespace dev {

void video_reset(const Config& c) {
    cfg = c;
    const Profile& p = profile();
    // One diskette drive, plus the initial video mode in bits 5-4.
    poke(BDA, EQUIPMENT, uint16_t(0x0001 | (p.mono ? 0x30 : 0x20)));
    hercules_reset(c.adapter);
    set_mode(p.mono ? 0x07 : 0x03);
    if (p.rom_id) {
        pokeb(0xC000, 0, 0x55);
        pokeb(0xC000, 1, 0xAA);
        for (int i = 0; i < 4; ++i) pokeb(0xC000, uint16_t(0x39 + i), uint8_t(p.rom_id[i]));
    }
}

// Unknown functions leave the registers as they were, as the BIOS does.
void int10(const REGS* in, REGS* out) {
    REGS r = *in;
    const Profile& p = profile();
    switch (r.h.ah) {
    case 0x00: set_mode(r.h.al & 0x7F); break;
    case 0x05: pokeb(BDA, ACTIVE_PAGE, r.h.al); break;
    case 0x0F:
        r.h.al = peekb(BDA, CRT_MODE);
        r.h.ah = peekb(BDA, CRT_COLS);
        r.h.bh = peekb(BDA, ACTIVE_PAGE);
        break;
    case 0x12:
        if (r.h.bl == 0x10 && p.ega_info) {
            r.h.bh = p.mono ? 1 : 0;
            r.h.bl = cfg.ega_memory;
            r.h.ch = 0;
            r.h.cl = cfg.ega_switches;
        }
        break;
    case 0x1A:
        if (r.h.al == 0x00 && p.display_combo) {
            r.h.al = 0x1A;
            r.h.bl = 0x08;  // VGA with analog colour display
            r.h.bh = 0x00;
        }
        break;
    default: break;
    }
    *out = r;
}

}  // namespace dev
}  // namespace pc
