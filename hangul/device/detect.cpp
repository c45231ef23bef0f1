// Adapter probes, the Hercules graphics mode and the switch between the
// graphics mode and the saved text mode.
#include "handev.h"

int16_t _hanmode = 0;
int16_t _page = 0;
uint8_t _bank = 0xFF;
uint16_t _dispseg = 0;
int16_t _crtmode = 0;
uint16_t _lastSCW = 0;
int16_t _isgraphmode = 0;

static void nothing(void) {}
void (*hsetgraphmode)(void) = nothing;
void (*hrestorecrtmode)(void) = nothing;

enum : uint16_t {
    HGC_CRTC_INDEX = 0x3B4,
    HGC_CRTC_DATA = 0x3B5,
    HGC_MODE = 0x3B8,
    HGC_STATUS = 0x3BA,
    HGC_CONFIG = 0x3BF,
};

static const uint16_t BIOS_SEG = 0x0040, EQUIPMENT = 0x0010;

// 640 x 400 graphics timing for CRT registers 0..13.
static const uint8_t hgc_crtc[14] = {0x31, 0x28, 0x29, 0x08, 0x68, 0x02, 0x64,
                                     0x65, 0x02, 0x03, 0x02, 0x01, 0x00, 0x00};

int16_t _detecthgc(void) {
    // Only a Hercules card toggles the retrace bit; a plain monochrome card
    // holds it, so a few stray differences must not count.
    uint8_t ref = inportb(HGC_STATUS) & 0x80;
    int16_t changes = 0;
    for (uint16_t i = 0; i < 32768u; ++i) {
        if ((inportb(HGC_STATUS) & 0x80) != ref && ++changes > 10) return 1;
    }
    return 0;
}

static uint8_t bios_video_mode(void) {
    REGS r{};
    r.h.ah = 0x0F;
    int86(0x10, &r, &r);
    return r.h.al;
}

static void bios_set_mode(uint8_t mode) {
    REGS r{};
    r.h.ah = 0x00;
    r.h.al = mode;
    int86(0x10, &r, &r);
}

// EGA information; true if an EGA answered. bh: 0 colour, 1 mono;
// bl: memory (0 = 64 KB); cl: switch setting.
static bool ega_info(REGS* r) {
    REGS in{};
    in.h.ah = 0x12;
    in.h.bl = 0x10;
    in.h.bh = 0xFF;
    in.h.cl = 0x0F;
    int86(0x10, &in, r);
    return int8_t(r->h.cl) < 12 && int8_t(r->h.bh) <= 1 && int8_t(r->h.bl) <= 3;
}

static int16_t classify_ega(const REGS* ega) {
    if (ega->h.bh == 1) return 5;
    uint8_t sw = ega->h.cl;
    if (sw == 0 || sw == 1 || sw == 6 || sw == 7 || ega->h.bl == 0) return 4;
    REGS r{};
    r.x.ax = 0x1A00;
    int86(0x10, &r, &r);
    if (r.h.al == 0x1A && (r.h.bl == 0x07 || r.h.bl == 0x08 || r.h.bl == 0x0B || r.h.bl == 0x0C)) return 9;
    if (peekb(0xC000, 0x39) == 'Z' && peekb(0xC000, 0x3A) == '4' && peekb(0xC000, 0x3B) == '4' &&
        peekb(0xC000, 0x3C) == '9')
        return 9;
    return 3;
}

int16_t _detectgraph(void) {
    int16_t result = -1;
    uint8_t mode = bios_video_mode();
    REGS ega{};
    bool has_ega = ega_info(&ega);
    if (mode == 7) {
        if (has_ega)
            result = classify_ega(&ega);
        else if (_detecthgc() == 1)
            result = 7;
        return result;
    }
    if (has_ega) result = classify_ega(&ega);
    return result;
}

void _sethgcgraphmode(int16_t page, uint8_t fill) {
    uint16_t seg;
    uint8_t pagebit;
    if (page == 0) {
        seg = 0xB000;
        pagebit = 0x00;
    } else if (page == 1) {
        seg = 0xB800;
        pagebit = 0x80;
    } else {
        return;
    }
    // The card must not see an interrupt half way through its timing.
    disable();
    outportb(HGC_CONFIG, 0x03);
    outportb(HGC_MODE, pagebit | 0x02);
    for (uint8_t reg = 0; reg < 14; ++reg) {
        outportb(HGC_CRTC_INDEX, reg);
        outportb(HGC_CRTC_DATA, hgc_crtc[reg]);
    }
    while (!(inportb(HGC_STATUS) & 0x80)) {}
    while (inportb(HGC_STATUS) & 0x80) {}
    outportb(HGC_MODE, pagebit | 0x0A);
    enable();
    uint8_t* fb = MK_FP(seg, 0);
    for (uint16_t off = 0; off < 0x8000u; ++off) fb[off] = fill;
}

// The EGA and VGA modes want the colour monitor in the equipment word.
static void equipment_colour(void) { poke(BIOS_SEG, EQUIPMENT, uint16_t((_lastSCW | 0x20) & ~0x10)); }

void _setdisppage(int16_t mode) {
    if (_page != 0 && _page != 1) _page = 0;
    switch (mode) {
    case 1: _dispseg = _page == 0 ? 0xB000 : 0xB800; break;
    case 2: _dispseg = _page == 0 ? 0xA000 : 0xA800; break;
    case 3:
        _dispseg = 0xA000;
        _page = 0;
        break;
    case 4:
        _dispseg = 0xA000;
        _bank = 0;
        break;
    }
}

void _setgraphmode(void) {
    if (_isgraphmode) return;
    _crtmode = bios_video_mode();
    _lastSCW = peek(BIOS_SEG, EQUIPMENT);
    _setdisppage(_hanmode);
    switch (_hanmode) {
    case 1: _sethgcgraphmode(_page, 0); break;
    case 2: {
        equipment_colour();
        bios_set_mode(0x10);
        REGS r{};
        r.h.ah = 0x05;
        r.h.al = uint8_t(_page);
        int86(0x10, &r, &r);
        break;
    }
    case 3:
        equipment_colour();
        bios_set_mode(0x12);
        break;
    case 4:
        equipment_colour();
        bios_set_mode(0x13);
        break;
    default: return;
    }
    if (_modecolorsp) _modecolorsp();
    _isgraphmode = 1;
}

void _restorecrtmode(void) {
    // A saved mode of 0 means nothing was saved.
    if (!_isgraphmode || !_crtmode) return;
    poke(BIOS_SEG, EQUIPMENT, _lastSCW);
    bios_set_mode(uint8_t(_crtmode));
    _isgraphmode = 0;
}
