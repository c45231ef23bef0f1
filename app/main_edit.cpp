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

// The screen under the cursor sprite, saved before the sprite is drawn and
// put back before it moves.
static void save_under(int16_t ax, int16_t ay, uint8_t* bit) {
    hgetimage(315 + 10 * ax, 45 + 10 * ay, -16, -16, bit);
}

static void put_under(int16_t ax, int16_t ay, uint8_t* bit) { hputimage(315 + 10 * ax, 45 + 10 * ay, bit); }

// The preview becomes the glyph, as one undo step of the main screen.
static void storepreview(void) {
    uint8_t* block = newblock();
    if (block == nullptr) {
        hgetimage(0, 90, -fontx, -fonty, walk(pnum)->image);
        undo_forget();
        return;
    }
    hgetimage(0, 90, -fontx, -fonty, block);
    undo_put(pnum, block);
}

void ImageEdit(void) {
    uint8_t* scratch = newblock();
    if (scratch == nullptr) {
        notice(msg_nomem);
        return;
    }
    hgetimage((fontx + 10) * cx + 280, (fonty + 10) * cy + 40, -fontx, -fonty, scratch);
    screen2(fontx, fonty);
    hputimage(0, 90, scratch);
    Zoomin(0, 0);
    Editkeycheck();
    farfree(scratch);
}

void Point(int16_t ax, int16_t ay, int16_t px, int16_t py, int16_t color, uint8_t* bitimage) {
    hputimage(315 + 10 * ax, 45 + 10 * ay, bitimage);
    hsolidbarpxy(311 + 10 * ax, 41 + 10 * ay, -8, -8, color);
    hputpixel(ax + px, ay + py + 90, color);
}

void Zoomin(int16_t x, int16_t y) {
    int16_t lx = lastcell(fontx), ly = lastcell(fonty);
    for (int16_t i = y; i <= y + ly; i++)
        for (int16_t j = x; j <= x + lx; j++)
            hsolidbarpxy(311 + 10 * (j - x), 41 + 10 * (i - y), -8, -8, hgetpixel(j, 90 + i));
}

void Editkeycheck(void) {
    int16_t ax = 0, ay = 0, px = 0, py = 0;
    int16_t lx = lastcell(fontx), ly = lastcell(fonty);
    uint8_t* bit = (uint8_t*)setalloc((unsigned long)himagesize(0, 0, -16, -16));
    if (bit == nullptr) {
        notice(msg_nomem);
        return;
    }
    save_under(ax, ay, bit);
    while (_KS[1] == 0) {
        hprintfpxy(150, 40, "%3d", ax + px);
        hprintfpxy(150, 60, "%3d", ay + py);
        hputsprite(315 + 10 * ax, 45 + 10 * ay, -16, -16, shape1, shape2);
        // Idle once the pass has drawn, so the screen shown has the cursor.
        pc_idle();
        if (_KS[72]) {
            _KS[72] = 0;
            put_under(ax, ay, bit);
            if (--ay < 0) ay = ly;
            save_under(ax, ay, bit);
        }
        if (_KS[75]) {
            _KS[75] = 0;
            put_under(ax, ay, bit);
            if (--ax < 0) ax = lx;
            save_under(ax, ay, bit);
        }
        if (_KS[77]) {
            _KS[77] = 0;
            put_under(ax, ay, bit);
            if (++ax > lx) ax = 0;
            save_under(ax, ay, bit);
        }
        if (_KS[80]) {
            _KS[80] = 0;
            put_under(ax, ay, bit);
            if (++ay > ly) ay = 0;
            save_under(ax, ay, bit);
        }
        // Paint keys stay set while held, so they act on every pass.
        if (_KS[32]) {
            Point(ax, ay, px, py, 15, bit);
            save_under(ax, ay, bit);
        }
        if (_KS[18]) {
            Point(ax, ay, px, py, 0, bit);
            save_under(ax, ay, bit);
        }
        if (_KS[28]) {
            _KS[28] = 0;
            storepreview();
            _KS[1] = 1;
        }
        if (_KS[23]) {
            _KS[23] = 0;
            put_under(ax, ay, bit);
            if (--py < 0) py = 0;
            Zoomin(px, py);
            save_under(ax, ay, bit);
        }
        if (_KS[36]) {
            _KS[36] = 0;
            put_under(ax, ay, bit);
            if (--px < 0) px = 0;
            Zoomin(px, py);
            save_under(ax, ay, bit);
        }
        if (_KS[37]) {
            _KS[37] = 0;
            put_under(ax, ay, bit);
            if (++px > fontx - 32) px = fontx - 32;
            if (px < 0) px = 0;
            Zoomin(px, py);
            save_under(ax, ay, bit);
        }
        if (_KS[50]) {
            _KS[50] = 0;
            put_under(ax, ay, bit);
            if (++py > fonty - 32) py = fonty - 32;
            if (py < 0) py = 0;
            Zoomin(px, py);
            save_under(ax, ay, bit);
        }
    }
    _KS[1] = 0;
    farfree(bit);
}
