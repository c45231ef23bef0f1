// The BIOS keyboard: the default int 9 handler (shift flags, scan code to
// key word, a 16-word buffer) and the int 16h service that reads it.
#include "devices.h"

namespace {

// Shift-flag bits, as int 16h function 2 returns them.
// clang-format off
enum : uint8_t {
    RSHIFT = 0x01, LSHIFT = 0x02, CTRL = 0x04, ALT = 0x08,
    SCROLL_ON = 0x10, NUM_ON = 0x20, CAPS_ON = 0x40, INSERT_ON = 0x80,
};
// clang-format on

// Key words by set-1 scan code, US layout: normal, Shift, Ctrl, Alt.
// 0: the combination gives no key. Keypad keys 47h-53h give their
// navigation word in "normal" and their digit in "Shift" (Num Lock swaps).
constexpr uint16_t keymap[0x59][4] = {
    /* 00 */ {0, 0, 0, 0},
    /* 01 Esc */ {0x011B, 0x011B, 0x011B, 0},
    /* 02 1 */ {0x0231, 0x0221, 0, 0x7800},
    /* 03 2 */ {0x0332, 0x0340, 0x0300, 0x7900},
    /* 04 3 */ {0x0433, 0x0423, 0, 0x7A00},
    /* 05 4 */ {0x0534, 0x0524, 0, 0x7B00},
    /* 06 5 */ {0x0635, 0x0625, 0, 0x7C00},
    /* 07 6 */ {0x0736, 0x075E, 0x071E, 0x7D00},
    /* 08 7 */ {0x0837, 0x0826, 0, 0x7E00},
    /* 09 8 */ {0x0938, 0x092A, 0, 0x7F00},
    /* 0A 9 */ {0x0A39, 0x0A28, 0, 0x8000},
    /* 0B 0 */ {0x0B30, 0x0B29, 0, 0x8100},
    /* 0C - */ {0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    /* 0D = */ {0x0D3D, 0x0D2B, 0, 0x8300},
    /* 0E Backspace */ {0x0E08, 0x0E08, 0x0E7F, 0},
    /* 0F Tab */ {0x0F09, 0x0F00, 0, 0},
    /* 10 q */ {0x1071, 0x1051, 0x1011, 0x1000},
    /* 11 w */ {0x1177, 0x1157, 0x1117, 0x1100},
    /* 12 e */ {0x1265, 0x1245, 0x1205, 0x1200},
    /* 13 r */ {0x1372, 0x1352, 0x1312, 0x1300},
    /* 14 t */ {0x1474, 0x1454, 0x1414, 0x1400},
    /* 15 y */ {0x1579, 0x1559, 0x1519, 0x1500},
    /* 16 u */ {0x1675, 0x1655, 0x1615, 0x1600},
    /* 17 i */ {0x1769, 0x1749, 0x1709, 0x1700},
    /* 18 o */ {0x186F, 0x184F, 0x180F, 0x1800},
    /* 19 p */ {0x1970, 0x1950, 0x1910, 0x1900},
    /* 1A [ */ {0x1A5B, 0x1A7B, 0x1A1B, 0},
    /* 1B ] */ {0x1B5D, 0x1B7D, 0x1B1D, 0},
    /* 1C Enter */ {0x1C0D, 0x1C0D, 0x1C0A, 0},
    /* 1D Ctrl */ {0, 0, 0, 0},
    /* 1E a */ {0x1E61, 0x1E41, 0x1E01, 0x1E00},
    /* 1F s */ {0x1F73, 0x1F53, 0x1F13, 0x1F00},
    /* 20 d */ {0x2064, 0x2044, 0x2004, 0x2000},
    /* 21 f */ {0x2166, 0x2146, 0x2106, 0x2100},
    /* 22 g */ {0x2267, 0x2247, 0x2207, 0x2200},
    /* 23 h */ {0x2368, 0x2348, 0x2308, 0x2300},
    /* 24 j */ {0x246A, 0x244A, 0x240A, 0x2400},
    /* 25 k */ {0x256B, 0x254B, 0x250B, 0x2500},
    /* 26 l */ {0x266C, 0x264C, 0x260C, 0x2600},
    /* 27 ; */ {0x273B, 0x273A, 0, 0},
    /* 28 ' */ {0x2827, 0x2822, 0, 0},
    /* 29 ` */ {0x2960, 0x297E, 0, 0},
    /* 2A LShift */ {0, 0, 0, 0},
    /* 2B \ */ {0x2B5C, 0x2B7C, 0x2B1C, 0},
    /* 2C z */ {0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},
    /* 2D x */ {0x2D78, 0x2D58, 0x2D18, 0x2D00},
    /* 2E c */ {0x2E63, 0x2E43, 0x2E03, 0x2E00},
    /* 2F v */ {0x2F76, 0x2F56, 0x2F16, 0x2F00},
    /* 30 b */ {0x3062, 0x3042, 0x3002, 0x3000},
    /* 31 n */ {0x316E, 0x314E, 0x310E, 0x3100},
    /* 32 m */ {0x326D, 0x324D, 0x320D, 0x3200},
    /* 33 , */ {0x332C, 0x333C, 0, 0},
    /* 34 . */ {0x342E, 0x343E, 0, 0},
    /* 35 / */ {0x352F, 0x353F, 0, 0},
    /* 36 RShift */ {0, 0, 0, 0},
    /* 37 pad * */ {0x372A, 0x372A, 0, 0},
    /* 38 Alt */ {0, 0, 0, 0},
    /* 39 Space */ {0x3920, 0x3920, 0x3920, 0x3920},
    /* 3A Caps Lock */ {0, 0, 0, 0},
    /* 3B F1 */ {0x3B00, 0x5400, 0x5E00, 0x6800},
    /* 3C F2 */ {0x3C00, 0x5500, 0x5F00, 0x6900},
    /* 3D F3 */ {0x3D00, 0x5600, 0x6000, 0x6A00},
    /* 3E F4 */ {0x3E00, 0x5700, 0x6100, 0x6B00},
    /* 3F F5 */ {0x3F00, 0x5800, 0x6200, 0x6C00},
    /* 40 F6 */ {0x4000, 0x5900, 0x6300, 0x6D00},
    /* 41 F7 */ {0x4100, 0x5A00, 0x6400, 0x6E00},
    /* 42 F8 */ {0x4200, 0x5B00, 0x6500, 0x6F00},
    /* 43 F9 */ {0x4300, 0x5C00, 0x6600, 0x7000},
    /* 44 F10 */ {0x4400, 0x5D00, 0x6700, 0x7100},
    /* 45 Num Lock */ {0, 0, 0, 0},
    /* 46 Scroll Lock */ {0, 0, 0, 0},
    /* 47 Home 7 */ {0x4700, 0x4737, 0x7700, 0},
    /* 48 Up 8 */ {0x4800, 0x4838, 0, 0},
    /* 49 PgUp 9 */ {0x4900, 0x4939, 0x8400, 0},
    /* 4A pad - */ {0x4A2D, 0x4A2D, 0, 0},
    /* 4B Left 4 */ {0x4B00, 0x4B34, 0x7300, 0},
    /* 4C pad 5 */ {0, 0x4C35, 0, 0},
    /* 4D Right 6 */ {0x4D00, 0x4D36, 0x7400, 0},
    /* 4E pad + */ {0x4E2B, 0x4E2B, 0, 0},
    /* 4F End 1 */ {0x4F00, 0x4F31, 0x7500, 0},
    /* 50 Down 2 */ {0x5000, 0x5032, 0, 0},
    /* 51 PgDn 3 */ {0x5100, 0x5133, 0x7600, 0},
    /* 52 Ins 0 */ {0x5200, 0x5230, 0, 0},
    /* 53 Del . */ {0x5300, 0x532E, 0, 0},
    /* 54 */ {0, 0, 0, 0},
    /* 55 */ {0, 0, 0, 0},
    /* 56 102nd key */ {0x565C, 0x567C, 0, 0},
    /* 57 F11: the Hangul/Latin key */ {0x5700, 0x8700, 0x8900, 0x8B00},
    /* 58 F12 */ {0x5800, 0x8800, 0x8A00, 0x8C00},
};

// Digits of the keypad keys for Alt+number entry, by scan code - 0x47.
constexpr int8_t pad_digit[13] = {7, 8, 9, -1, 4, 5, 6, -1, 1, 2, 3, 0, -1};

// Ring of 16 words; one stays unused to tell full from empty, as in the BIOS.
constexpr int BUFWORDS = 16;
uint16_t buffer[BUFWORDS];
int head, tail;

uint8_t flags;
bool lctrl, rctrl, lalt, ralt;
bool caps_down, num_down, ins_down, scroll_down;  // locks toggle on the first make only
bool e0;                                          // previous byte was the 0xE0 prefix
int e1_skip;                                      // bytes of a Pause sequence still to ignore
int alt_number = -1;                              // Alt+keypad value being typed, -1: none
unsigned long seen;                               // bytes the controller had passed at our last one

void put(uint16_t word) {
    int next = (tail + 1) % BUFWORDS;
    if (next == head) return;  // full: the BIOS beeps and drops the key
    buffer[tail] = word;
    tail = next;
}

void set_flag(uint8_t bit, bool on) { flags = on ? uint8_t(flags | bit) : uint8_t(flags & ~bit); }

bool is_letter(uint8_t sc) {
    return (sc >= 0x10 && sc <= 0x19) || (sc >= 0x1E && sc <= 0x26) || (sc >= 0x2C && sc <= 0x32);
}
bool is_pad(uint8_t sc) { return sc >= 0x47 && sc <= 0x53 && sc != 0x4A && sc != 0x4E; }

// Track a modifier or lock key; true if the byte was one.
bool modifier(uint8_t sc, bool make, bool grey) {
    switch (sc) {
    case 0x2A:
    case 0x36:
        // Grey keys send fake Shift codes around themselves; those are no Shift.
        if (!grey) set_flag(sc == 0x2A ? LSHIFT : RSHIFT, make);
        return true;
    case 0x1D:
        (grey ? rctrl : lctrl) = make;
        set_flag(CTRL, lctrl || rctrl);
        return true;
    case 0x38:
        (grey ? ralt : lalt) = make;
        set_flag(ALT, lalt || ralt);
        if (!make && !(flags & ALT) && alt_number >= 0) {
            if (alt_number > 0) put(uint16_t(alt_number & 0xFF));
            alt_number = -1;
        }
        return true;
    case 0x3A:
        if (make && !caps_down) flags ^= CAPS_ON;
        caps_down = make;
        return true;
    case 0x45:
        if (grey) return false;
        if (make && !num_down) flags ^= NUM_ON;
        num_down = make;
        return true;
    case 0x46:
        if (make && !scroll_down) {
            if (flags & CTRL) {  // Ctrl+Break: empty the buffer, leave word 0
                head = tail = 0;
                put(0x0000);
            } else {
                flags ^= SCROLL_ON;
            }
        }
        scroll_down = make;
        return true;
    default: return false;
    }
}

void key_make(uint8_t sc, bool grey) {
    if (sc >= sizeof keymap / sizeof keymap[0]) return;
    if (grey && sc == 0x37) return;  // Print Screen is no key
    bool shift = flags & (LSHIFT | RSHIFT);
    if (flags & ALT) {
        if (!grey && is_pad(sc) && pad_digit[sc - 0x47] >= 0) {
            alt_number = ((alt_number < 0 ? 0 : alt_number) * 10 + pad_digit[sc - 0x47]) & 0xFF;
            return;
        }
        if (!grey && keymap[sc][3]) put(keymap[sc][3]);
        return;
    }
    int col = 0;
    if (flags & CTRL) {
        col = 2;
    } else if (grey) {
        col = 0;  // grey keys ignore Shift and Num Lock
    } else if (is_letter(sc)) {
        col = shift != bool(flags & CAPS_ON) ? 1 : 0;
    } else if (is_pad(sc)) {
        col = shift != bool(flags & NUM_ON) ? 1 : 0;
    } else {
        col = shift ? 1 : 0;
    }
    if (sc == 0x52 && col == 0) {
        if (!ins_down) flags ^= INSERT_ON;
        ins_down = true;
    }
    // Grey Enter and grey / give the main keys' words.
    if (grey && sc == 0x35 && col == 0) {
        put(0x352F);
        return;
    }
    if (uint16_t w = keymap[sc][col]) put(w);
}

// Bytes went to another handler (the editor's hook) since the last one we
// took: what they pressed and let go never reached the flags. Take the keys
// down now from the controller; the lock toggles stay as they were.
void catch_up() {
    if (pc::dev::kbdc_delivered() == seen) return;
    seen = pc::dev::kbdc_delivered();
    const pc::dev::KeysDown& d = pc::dev::kbdc_down();
    set_flag(LSHIFT, d.plain[0x2A]);
    set_flag(RSHIFT, d.plain[0x36]);
    lctrl = d.plain[0x1D];
    rctrl = d.grey[0x1D];
    lalt = d.plain[0x38];
    ralt = d.grey[0x38];
    set_flag(CTRL, lctrl || rctrl);
    set_flag(ALT, lalt || ralt);
    caps_down = d.plain[0x3A];
    num_down = d.plain[0x45];
    scroll_down = d.plain[0x46];
    ins_down = d.plain[0x52] || d.grey[0x52];
    alt_number = -1;
    e0 = d.e0;
    e1_skip = d.e1_left;
}

// The default vector 9.
void bios_int9(void) {
    catch_up();
    seen = pc::dev::kbdc_delivered() + 1;  // this byte, counted when we return
    uint8_t k = inportb(0x60);
    outportb(0x20, 0x20);
    if (e1_skip > 0) {
        --e1_skip;
        return;
    }
    if (k == 0xE1) {
        e1_skip = 2;
        return;
    }
    if (k == 0xE0) {
        e0 = true;
        return;
    }
    bool grey = e0;
    e0 = false;
    if (k == 0xFA || k == 0xFE || k == 0xFF || k == 0x00) return;  // controller replies
    uint8_t sc = k & 0x7F;
    bool make = !(k & 0x80);
    if (modifier(sc, make, grey)) return;
    if (!make) {
        if (sc == 0x52) ins_down = false;
        return;
    }
    key_make(sc, grey);
}

bool empty() { return head == tail; }

// The flags as read: while another handler has the keyboard they stay as
// they were; once we have it back they follow the keys held.
void catch_up_in_vector() {
    if (dos_getvect(9) == bios_int9) catch_up();
}

}  // namespace

namespace pc {

size_t bios_keys_buffered() { return size_t((tail - head + BUFWORDS) % BUFWORDS); }
uint8_t bios_shift_flags() {
    catch_up_in_vector();
    return flags;
}
interrupt_t bios_keyboard_handler() { return bios_int9; }

namespace dev {

void bioskbd_reset() {
    head = tail = 0;
    flags = 0;
    lctrl = rctrl = lalt = ralt = false;
    caps_down = num_down = ins_down = scroll_down = false;
    e0 = false;
    e1_skip = 0;
    alt_number = -1;
    seen = kbdc_delivered();
    dos_setvect(9, bios_int9);
}

void int16(const REGS* in, REGS* out) {
    REGS r = *in;
    // The service enables interrupts while it runs, so a caller with
    // interrupts off still gets its keys; IRET restores the flag.
    struct Restore {
        bool saved;
        ~Restore() { set_interrupt_flag(saved); }
    } restore{interrupts_enabled()};
    set_interrupt_flag(true);
    switch (r.h.ah) {
    case 0x00:
        for (;;) {
            poll_point(Poll::bios_key);
            if (!empty()) break;
            if (input_pending()) continue;
            if (Frontend* fe = frontend()) fe->poll(Poll::bios_key_wait);
            if (input_pending()) continue;
            wait_frame();
        }
        r.x.ax = buffer[head];
        head = (head + 1) % BUFWORDS;
        break;
    case 0x01:
        poll_point(Poll::bios_key);
        if (empty()) {
            r.x.flags |= FLAG_ZERO;
            if (!input_pending())
                if (Frontend* fe = frontend()) fe->poll(Poll::bios_key_wait);
        } else {
            r.x.ax = buffer[head];
            r.x.flags &= uint16_t(~FLAG_ZERO);
        }
        break;
    case 0x02:
        poll_point(Poll::bios_key);
        catch_up_in_vector();
        r.h.al = flags;
        break;
    case 0x05:  // store a key word, as if typed: AL 1 when the buffer is full
        if ((tail + 1) % BUFWORDS == head) {
            r.h.al = 1;
        } else {
            put(r.x.cx);
            r.h.al = 0;
        }
        break;
    default: break;
    }
    *out = r;
}

}  // namespace dev
}  // namespace pc
