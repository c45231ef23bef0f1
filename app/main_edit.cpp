// The edit room: the glyph magnified ten times beside its actual-size
// preview, which is the working copy until Enter stores it.
#include "keyboard.h"
#include "main.h"
#include "screen.h"

// Rows of 16 pixels, left byte first. shape2 is the arrow, shape1 its outline.
static const uint8_t shape1[32] = {
    0x60, 0x00, 0x70, 0x00, 0x78, 0x00, 0x7E, 0x00, 0x7F, 0x00, 0x7F, 0x00, 0x7F, 0x80, 0x7F, 0xC0,
    0x7F, 0xE0, 0x7F, 0xF0, 0x7F, 0x00, 0x67, 0x80, 0x67, 0x80, 0x03, 0xC0, 0x03, 0xC0, 0x01, 0x00,
};
static const uint8_t shape2[32] = {
    0x00, 0x00, 0x20, 0x00, 0x30, 0x00, 0x38, 0x00, 0x3C, 0x00, 0x3E, 0x00, 0x3F, 0x00, 0x3F, 0x80,
    0x3F, 0xC0, 0x3F, 0xE0, 0x3E, 0x00, 0x23, 0x00, 0x03, 0x00, 0x01, 0x80, 0x01, 0x80, 0x00, 0x00,
};

static int16_t lastcell(int16_t size) { return (size < 32 ? size : 32) - 1; }

// The cursor sprite's left edge for grid column ax: in the middle of the
// cell, but never past the screen's right edge, which a sprite in column 31
// would cross by one pixel and be refused.
static int16_t spritex(int16_t ax) {
    int16_t x = 315 + 10 * ax;
    return x + 16 > _pxmax + 1 ? _pxmax + 1 - 16 : x;
}

// The screen under the cursor sprite, saved before the sprite is drawn and
// put back before it moves.
static void save_under(int16_t ax, int16_t ay, uint8_t* bit) {
    hgetimage(spritex(ax), 45 + 10 * ay, -16, -16, bit);
}

static void put_under(int16_t ax, int16_t ay, uint8_t* bit) { hputimage(spritex(ax), 45 + 10 * ay, bit); }

void ImageEdit(void) {
    uint8_t* scratch = newblock();
    if (scratch == nullptr) {
        notice(msg_nomem);
        return;
    }
    hgetimage((fontx + 10) * cx + THUMB_X, (fonty + 10) * cy + THUMB_Y, -fontx, -fonty, scratch);
    screen2(fontx, fonty);
    hputimage(0, 90, scratch);
    Zoomin(0, 0);
    Editkeycheck();
    farfree(scratch);
}

void Point(int16_t ax, int16_t ay, int16_t px, int16_t py, int16_t color, uint8_t* bitimage) {
    put_under(ax, ay, bitimage);
    hsolidbarpxy(311 + 10 * ax, 41 + 10 * ay, -8, -8, color);
    hputpixel(ax + px, ay + py + 90, color);
}

void Zoomin(int16_t x, int16_t y) {
    int16_t lx = lastcell(fontx), ly = lastcell(fonty);
    for (int16_t i = y; i <= y + ly; i++)
        for (int16_t j = x; j <= x + lx; j++)
            hsolidbarpxy(311 + 10 * (j - x), 41 + 10 * (i - y), -8, -8, hgetpixel(j, 90 + i));
}

// The room's state while Editkeycheck runs: the pointer's cell, the view's
// top left pixel, the last cell of the grid, the screen under the pointer.
static int16_t ax, ay, px, py, lx, ly;
static uint8_t* bit;

static void up(void) {
    if (--ay < 0) ay = ly;
}
static void left(void) {
    if (--ax < 0) ax = lx;
}
static void right(void) {
    if (++ax > lx) ax = 0;
}
static void down(void) {
    if (++ay > ly) ay = 0;
}

static void paint(int16_t color) {
    Point(ax, ay, px, py, color, bit);
    save_under(ax, ay, bit);
}
static void setpixel(void) { paint(15); }
static void clearpixel(void) { paint(0); }

// The preview becomes the glyph, as one undo step of the main screen.
static void store(void) {
    uint8_t* block = newblock();
    if (block != nullptr) {
        hgetimage(0, 90, -fontx, -fonty, block);
        undo_put(pnum, block);
    } else {
        hgetimage(0, 90, -fontx, -fonty, walk(pnum)->image);
        undo_forget();
    }
    _KS[SC_ESC] = 1;  // the loop ends after this pass
}

static void scrollup(void) {
    if (--py < 0) py = 0;
    Zoomin(px, py);
}
static void scrollleft(void) {
    if (--px < 0) px = 0;
    Zoomin(px, py);
}
static void scrollright(void) {
    if (++px > fontx - 32) px = fontx - 32;
    if (px < 0) px = 0;
    Zoomin(px, py);
}
static void scrolldown(void) {
    if (++py > fonty - 32) py = fonty - 32;
    if (py < 0) py = 0;
    Zoomin(px, py);
}

struct editkey {
    uint8_t key;    // scan code
    uint8_t held;   // 1: acts on every pass while down; 0: consumes the press
    uint8_t under;  // 1: the screen under the pointer goes back before and is saved after
    void (*action)(void);
};

// clang-format off
static const editkey editkeys[] = {
    {SC_UP,    0, 1, up},
    {SC_LEFT,  0, 1, left},
    {SC_RIGHT, 0, 1, right},
    {SC_DOWN,  0, 1, down},
    {SC_D,     1, 0, setpixel},
    {SC_E,     1, 0, clearpixel},
    {SC_ENTER, 0, 0, store},
    {SC_I,     0, 1, scrollup},
    {SC_J,     0, 1, scrollleft},
    {SC_K,     0, 1, scrollright},
    {SC_M,     0, 1, scrolldown},
};
// clang-format on

void Editkeycheck(void) {
    ax = ay = px = py = 0;
    lx = lastcell(fontx);
    ly = lastcell(fonty);
    bit = (uint8_t*)setalloc((unsigned long)himagesize(0, 0, -16, -16));
    if (bit == nullptr) {
        notice(msg_nomem);
        return;
    }
    save_under(ax, ay, bit);
    while (_KS[SC_ESC] == 0) {
        hprintfpxy(150, 40, "%3d", ax + px);
        hprintfpxy(150, 60, "%3d", ay + py);
        hputsprite(spritex(ax), 45 + 10 * ay, -16, -16, shape1, shape2);
        // Idle once the pass has drawn, so the screen shown has the cursor.
        pc_idle();
        for (const editkey& k : editkeys) {
            if (!_KS[k.key]) continue;
            if (!k.held) _KS[k.key] = 0;
            if (k.under) put_under(ax, ay, bit);
            k.action();
            if (k.under) save_under(ax, ay, bit);
        }
    }
    _KS[SC_ESC] = 0;
    farfree(bit);
    bit = nullptr;
}
