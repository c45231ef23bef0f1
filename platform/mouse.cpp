// The mouse and its driver on int 33h. Events from the host (moves, button
// changes, wheel notches) wait here until a poll point takes one, as the
// mouse's interrupt would; the driver then updates its state and moves the
// pointer, which it draws into the Hercules page on show, as a DOS driver
// does in graphics mode: (screen AND screen mask) XOR cursor mask, with the
// bytes under it saved and put back when it hides or moves.
#include <cstring>
#include <deque>

#include "devices.h"

namespace {

struct Event {
    enum Kind { move, button, wheel } kind;
    int a, b;  // move: x, y; button: number, down; wheel: notches
};

// The driver's arrow, tip at (0, 0): black edge, white inside.
constexpr uint16_t screen_mask[16] = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,
                                      0x003F, 0x001F, 0x01FF, 0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC7F};
constexpr uint16_t cursor_mask[16] = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
                                      0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000};

struct Counter {
    uint16_t count;
    int16_t x, y;
};

struct Driver {
    int x, y;
    int minx, maxx, miny, maxy;
    uint8_t buttons;
    Counter press[3], release[3];
    int mickey_x, mickey_y;
    int wheel;
    int level;  // shown at 0, hidden below
    // What is drawn now: where, on which page, and the three bytes under
    // each of its 16 rows.
    bool drawn;
    int dx, dy;
    uint32_t page;
    uint8_t under[16][3];
};

std::deque<Event> queue;
Driver drv;
bool in_irq;

uint32_t row_address(uint32_t page, int y) { return page + 0x2000 * (y & 3) + 80 * (y >> 2); }

// The pointer's 16 columns in byte k (0 to 2) of its rows.
uint8_t columns(int k, int shift) { return uint8_t((0xFFFF00u >> shift) >> (16 - 8 * k)); }

// Only the pointer's own pixels go back: a call that drew beside it in the
// same bytes keeps what it drew.
void erase() {
    if (!drv.drawn) return;
    uint8_t* mem = pc::memory();
    for (int r = 0; r < 16; ++r) {
        int y = drv.dy + r;
        if (y < 0 || y >= pc::screen_h) continue;
        for (int k = 0; k < 3; ++k) {
            int col = (drv.dx >> 3) + k;
            if (col >= 80) continue;
            uint8_t& b = mem[row_address(drv.page, y) + col];
            uint8_t m = columns(k, drv.dx & 7);
            b = uint8_t((b & ~m) | (drv.under[r][k] & m));
        }
    }
    drv.drawn = false;
}

void draw() {
    if (drv.drawn || drv.level < 0) return;
    uint32_t page = pc::dev::hercules_graphics_page();
    if (page == 0) return;
    uint8_t* mem = pc::memory();
    drv.dx = drv.x;
    drv.dy = drv.y;
    drv.page = page;
    const int shift = drv.dx & 7;
    for (int r = 0; r < 16; ++r) {
        int y = drv.dy + r;
        if (y < 0 || y >= pc::screen_h) continue;
        // The row's 16 bits spread over three bytes from the pointer's column.
        uint32_t and_bits = ~(uint32_t(uint16_t(~screen_mask[r])) << (8 - shift)) & 0xFFFFFF;
        uint32_t xor_bits = uint32_t(cursor_mask[r]) << (8 - shift);
        for (int k = 0; k < 3; ++k) {
            int col = (drv.dx >> 3) + k;
            if (col < 0 || col >= 80) continue;
            uint8_t& b = mem[row_address(page, y) + col];
            drv.under[r][k] = b;
            int sh = 16 - 8 * k;
            b = uint8_t((b & (and_bits >> sh)) ^ (xor_bits >> sh));
        }
    }
    drv.drawn = true;
}

void redraw() {
    if (!drv.drawn) return;
    erase();
    draw();
}

int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// A move of the mouse counts as motion; a position set by the program does not.
void place(int x, int y, bool moved) {
    x = clampi(x, drv.minx, drv.maxx);
    y = clampi(y, drv.miny, drv.maxy);
    if (moved) {
        drv.mickey_x += x - drv.x;
        drv.mickey_y += 2 * (y - drv.y);  // 16 mickeys to 8 pixels, as drivers count rows
    }
    drv.x = x;
    drv.y = y;
    redraw();
}

void reset_driver() {
    erase();
    Driver d{};
    d.x = pc::screen_w / 2;
    d.y = pc::screen_h / 2;
    d.maxx = pc::screen_w - 1;
    d.maxy = pc::screen_h - 1;
    d.buttons = drv.buttons;  // what is held stays held
    d.level = -1;
    drv = d;
}

void apply(const Event& e) {
    switch (e.kind) {
    case Event::move: place(e.a, e.b, true); break;
    case Event::button: {
        uint8_t bit = uint8_t(1 << e.a);
        bool was = drv.buttons & bit;
        if (was == (e.b != 0)) break;
        drv.buttons = uint8_t(e.b ? drv.buttons | bit : drv.buttons & ~bit);
        Counter& c = e.b ? drv.press[e.a] : drv.release[e.a];
        ++c.count;
        c.x = int16_t(drv.x);
        c.y = int16_t(drv.y);
        break;
    }
    case Event::wheel: drv.wheel += e.a; break;
    }
}

// Function 5 or 6: a button's counter and where it last changed; BX = -1
// asks function 5 for the wheel instead.
void counter(Counter* c, REGS* r) {
    r->x.ax = drv.buttons;
    r->x.bx = c->count;
    r->x.cx = uint16_t(c->x);
    r->x.dx = uint16_t(c->y);
    c->count = 0;
}

}  // namespace

namespace pc {

void mouse_move(int x, int y) { queue.push_back({Event::move, x, y}); }
void mouse_button(int button, bool down) {
    if (button >= 0 && button < 3) queue.push_back({Event::button, button, down ? 1 : 0});
}
void mouse_wheel(int notches) {
    if (notches != 0) queue.push_back({Event::wheel, notches, 0});
}
size_t mouse_pending() { return queue.size(); }

bool mouse_deliver() {
    if (queue.empty() || in_irq || !dev::interrupts_enabled()) return false;
    Event e = queue.front();
    queue.pop_front();
    in_irq = true;
    apply(e);
    in_irq = false;
    return true;
}

MouseState mouse_state() { return {drv.x, drv.y, drv.buttons, drv.level == 0 && drv.drawn}; }

namespace dev {

void mouse_reset() {
    queue.clear();
    in_irq = false;
    drv = Driver{};
    reset_driver();
    drv.buttons = 0;
}

// The adapter changed mode or page: what was drawn is gone with the old
// screen, and the pointer is hidden, as a driver does on a mode set.
void mouse_screen_changed() {
    drv.drawn = false;
    drv.level = -1;
}

void int33(const REGS* in, REGS* out) {
    REGS r = *in;
    switch (r.x.ax) {
    case 0x00:
    case 0x21:
        reset_driver();
        r.x.ax = 0xFFFF;
        r.x.bx = 3;
        break;
    case 0x01:
        if (drv.level < 0 && ++drv.level == 0) draw();
        break;
    case 0x02:
        if (drv.level == 0) erase();
        --drv.level;
        break;
    case 0x03:
        r.x.bx = drv.buttons;
        r.x.cx = uint16_t(drv.x);
        r.x.dx = uint16_t(drv.y);
        break;
    case 0x04: place(int16_t(r.x.cx), int16_t(r.x.dx), false); break;
    case 0x05:
        if (r.x.bx == 0xFFFF) {
            r.x.ax = drv.buttons;
            r.x.bx = uint16_t(int16_t(drv.wheel));
            r.x.cx = uint16_t(drv.x);
            r.x.dx = uint16_t(drv.y);
            drv.wheel = 0;
        } else if (r.x.bx < 3) {
            counter(&drv.press[r.x.bx], &r);
        }
        break;
    case 0x06:
        if (r.x.bx < 3) counter(&drv.release[r.x.bx], &r);
        break;
    case 0x07:
    case 0x08: {
        int lo = int16_t(r.x.cx), hi = int16_t(r.x.dx);
        if (lo > hi) std::swap(lo, hi);
        int limit = (r.x.ax == 0x07 ? pc::screen_w : pc::screen_h) - 1;
        lo = clampi(lo, 0, limit);
        hi = clampi(hi, 0, limit);
        (r.x.ax == 0x07 ? drv.minx : drv.miny) = lo;
        (r.x.ax == 0x07 ? drv.maxx : drv.maxy) = hi;
        place(drv.x, drv.y, false);
        break;
    }
    case 0x0B:
        r.x.cx = uint16_t(int16_t(drv.mickey_x));
        r.x.dx = uint16_t(int16_t(drv.mickey_y));
        drv.mickey_x = drv.mickey_y = 0;
        break;
    case 0x11:  // wheel support: "WM", one wheel
        r.x.ax = 0x574D;
        r.x.cx = 1;
        break;
    default: break;
    }
    *out = r;
}

}  // namespace dev
}  // namespace pc
