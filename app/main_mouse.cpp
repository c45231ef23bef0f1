// The mouse as the editor reads it: once a pass, what the buttons did since
// the last pass, where, and the wheel; a second left press soon after the
// first, in about the same place, is a double click.
#include "hangul.h"
#include "main_mouse.h"

MOUSE mouse;

enum {
    DOUBLE_TICKS = 9,  // half a second
    DOUBLE_NEAR = 4,   // pixels the second press may be from the first
};

static long lastpress = -100;
static int16_t lastx, lasty;

void readmouse(void) {
    if (!hasmouse) return;
    // The pointer shows once the mouse is used: a keyboard alone never has
    // it over the glyphs.
    int16_t mx, my;
    hmousemotion(&mx, &my);
    int16_t wasx = mouse.x, wasy = mouse.y;
    mouse.buttons = hmousepos(&mouse.x, &mouse.y);
    mouse.moved = mouse.x != wasx || mouse.y != wasy;
    for (int16_t b = 0; b < 2; b++) mouse.pressed[b] = hmousepress(b, &mouse.pressx[b], &mouse.pressy[b]);
    mouse.wheel = hmousewheel();
    mouse.twice = 0;
    if (!mouse.used && (mx || my || mouse.pressed[0] || mouse.pressed[1] || mouse.wheel)) {
        mouse.used = 1;
        hmouseshow();
    }
    if (mouse.pressed[0] == 0) return;
    long now = biosclock();
    int16_t dx = mouse.pressx[0] - lastx, dy = mouse.pressy[0] - lasty;
    if (mouse.pressed[0] >= 2 || (now - lastpress <= DOUBLE_TICKS && dx >= -DOUBLE_NEAR && dx <= DOUBLE_NEAR &&
                                  dy >= -DOUBLE_NEAR && dy <= DOUBLE_NEAR)) {
        mouse.twice = 1;
        lastpress = -100;  // a third press starts again
    } else {
        lastpress = now;
    }
    lastx = mouse.pressx[0];
    lasty = mouse.pressy[0];
}

void mousereset(void) {
    MOUSE none = {};
    mouse = none;
    lastpress = -100;
    lastx = lasty = 0;
    hasmouse = 0;
}

int16_t hasmouse;

int16_t inside(int16_t x, int16_t y, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}
