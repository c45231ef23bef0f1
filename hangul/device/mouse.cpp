// The mouse through its driver on int 33h, and the guard's four hooks over
// it: a drawing call that touches the pointer hides it while it draws, so
// the driver never puts back bytes that the call has changed.
#include "handev.h"

static uint16_t mousecall(uint16_t ax, uint16_t bx, REGS* r) {
    r->x.ax = ax;
    r->x.bx = bx;
    r->x.cx = r->x.dx = 0;
    int86(0x33, r, r);
    return r->x.ax;
}

// The pointer's 16 x 16 pixels from its position touch the area being drawn.
static int16_t mou_touches(void) {
    if (!_mouhidarea0[0]) return 0;
    REGS r;
    mousecall(3, 0, &r);
    int16_t x = int16_t(r.x.cx), y = int16_t(r.x.dx);
    return x <= _mouhidarea0[3] && x + 15 >= _mouhidarea0[1] && y <= _mouhidarea0[4] &&
           y + 15 >= _mouhidarea0[2];
}

static void mou_hide(void) {
    REGS r;
    mousecall(2, 0, &r);
}

static void mou_show(void) {
    REGS r;
    mousecall(1, 0, &r);
}

int16_t hmouseinit(void) {
    REGS r;
    if (mousecall(0, 0, &r) != 0xFFFF) return 0;
    mou__checkinhidarea0p = mou_touches;
    mou__checkinhidareap = mou_touches;
    mou__hidep = mou_hide;
    mou__showp = mou_show;
    _mouinhidarea = 0;
    _mouhiddenlevel = -1;
    return 1;
}

void hmousemotion(int16_t* dx, int16_t* dy) {
    REGS r;
    mousecall(0x0B, 0, &r);
    *dx = int16_t(r.x.cx);
    *dy = int16_t(r.x.dx);
}

void hmouseshow(void) {
    if (_mouhiddenlevel >= 0 || mou__showp == nullptr) return;
    if (++_mouhiddenlevel == 0) _mouinhidarea = 0;
    mou_show();
}

void hmousehide(void) {
    if (mou__hidep == nullptr) return;
    --_mouhiddenlevel;
    mou_hide();
}

int16_t hmousepos(int16_t* x, int16_t* y) {
    REGS r;
    mousecall(3, 0, &r);
    *x = int16_t(r.x.cx);
    *y = int16_t(r.x.dx);
    return int16_t(r.x.bx);
}

int16_t hmousepress(int16_t button, int16_t* x, int16_t* y) {
    REGS r;
    mousecall(5, uint16_t(button), &r);
    *x = int16_t(r.x.cx);
    *y = int16_t(r.x.dx);
    return int16_t(r.x.bx);
}

int16_t hmouserelease(int16_t button, int16_t* x, int16_t* y) {
    REGS r;
    mousecall(6, uint16_t(button), &r);
    *x = int16_t(r.x.cx);
    *y = int16_t(r.x.dx);
    return int16_t(r.x.bx);
}

int16_t hmousewheel(void) {
    REGS r;
    mousecall(5, 0xFFFF, &r);
    return int16_t(r.x.bx);
}
