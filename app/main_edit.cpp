// The edit room: the glyph magnified ten times beside its actual-size
// preview, which is the working copy until Enter stores it.
#include <cstring>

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
static uint8_t* spare;  // a block for the preview now, so that undo allocates nothing

// The room's memory, all of it or none: the glyph's copy, the screen under
// the pointer and the spare preview. Taken one by one, an earlier block
// could split the room a later one needs that the history gave up, and the
// room would fail where it fits; so all go back and the history gives up a
// step before each new try.
static uint8_t* roommemory(void) {
    uint16_t size = blocksize(fontx, fonty);
    for (;;) {
        uint8_t* scratch = (uint8_t*)farmalloc(size);
        bit = (uint8_t*)farmalloc((unsigned long)himagesize(0, 0, -16, -16));
        spare = (uint8_t*)farmalloc(size);
        if (scratch != nullptr && bit != nullptr && spare != nullptr) {
            memset(scratch, 0, size);
            memset(spare, 0, size);
            return scratch;
        }
        farfree(scratch);
        farfree(bit);
        farfree(spare);
        bit = spare = nullptr;
        if (!undo_giveup()) return nullptr;
    }
}

// ---- The preview as a block ---------------------------------------------------

static void capture(uint8_t* b) { hgetimage(0, 90, -fontx, -fonty, b); }

// The preview goes from `from` (what it shows) to `to`: only the pixels that
// differ are drawn, in the preview and, inside the view, in the grid.
static void showchange(const uint8_t* from, const uint8_t* to) {
    for (int16_t y = 0; y < fonty; y++)
        for (int16_t x = 0; x < fontx; x++) {
            int16_t on = glyphpixel(to, x, y);
            if (on == glyphpixel(from, x, y)) continue;
            hputpixel(x, 90 + y, on);
            int16_t i = x - px, j = y - py;
            if (i >= 0 && i <= lx && j >= 0 && j <= ly) hsolidbarpxy(311 + 10 * i, 41 + 10 * j, -8, -8, on);
        }
}

// ---- The room's own undo: one step a stroke ------------------------------------
// A step keeps the preview as it was on the other side of its stroke;
// undo and redo swap it with the screen's, drawing only the difference.

typedef struct stroke {
    HISTITEM link;  // first: a stroke is a history item
    uint8_t* block;
} STROKE;

static void freestroke(HISTITEM* item) {
    farfree(((STROKE*)item)->block);
    farfree(item);
}

static HISTORY strokes = {nullptr, nullptr, nullptr, 0, freestroke};
static uint8_t* started;     // the preview before the stroke that D or E is making
static int16_t strokeslost;  // strokes of this visit went for memory

// Memory for the room's history: the set's history goes first, being older
// work, and the room's own oldest strokes only after it. Every stroke keeps
// a whole preview, so any of them can go without spoiling the others.
static void* roomalloc(unsigned long nbytes) {
    void* p = setalloc(nbytes);
    while (p == nullptr && hist_dropoldest(&strokes)) {
        strokeslost = 1;
        p = farmalloc(nbytes);
    }
    return p;
}

static uint8_t* roomblock(void) {
    uint16_t size = blocksize(fontx, fonty);
    uint8_t* b = (uint8_t*)roomalloc(size);
    if (b != nullptr) memset(b, 0, size);
    return b;
}

// The change from `before` to the screen becomes the newest stroke; with no
// room for its record the strokes before it can no longer be undone.
static void addstroke(uint8_t* before) {
    hist_dropredo(&strokes);
    STROKE* s = (STROKE*)roomalloc(sizeof(STROKE));
    if (s == nullptr) {
        farfree(before);
        strokeslost |= strokes.count > 0;
        hist_clear(&strokes);
        return;
    }
    s->block = before;
    hist_add(&strokes, &s->link);
}

// The stroke D or E made ends when both are up.
static void closestroke(void) {
    if (started == nullptr) return;
    capture(spare);
    if (samepixels(started, spare))
        farfree(started);
    else
        addstroke(started);
    started = nullptr;
}

static void openstroke(void) {
    if (started != nullptr) return;
    started = roomblock();
    if (started != nullptr)
        capture(started);
    else
        strokeslost = 1;  // this one paints unrecorded
}

static void swapstroke(STROKE* s) {
    capture(spare);
    showchange(spare, s->block);
    uint8_t* now = spare;
    spare = s->block;
    s->block = now;
}

static void undostroke(void) {
    closestroke();
    if (STROKE* s = (STROKE*)hist_undo(&strokes))
        swapstroke(s);
    else if (strokeslost)
        notice(msg_nomoreundo);  // not silence: the user expects more to undo
}

static void redostroke(void) {
    if (STROKE* s = (STROKE*)hist_redo(&strokes)) swapstroke(s);
}

// ---- Whole-glyph transforms, each one stroke -----------------------------------

typedef int16_t (*pixelmap)(const uint8_t* b, int16_t x, int16_t y);

static void transform(pixelmap map) {
    closestroke();
    uint8_t* after = roomblock();
    if (after == nullptr) {
        notice(msg_nomem);
        return;
    }
    capture(spare);
    memcpy(after, spare, blocksize(fontx, fonty));
    for (int16_t y = 0; y < fonty; y++)
        for (int16_t x = 0; x < fontx; x++) setglyphpixel(after, x, y, map(spare, x, y));
    if (samepixels(after, spare)) {
        farfree(after);
        return;
    }
    showchange(spare, after);
    uint8_t* before = spare;
    spare = after;
    addstroke(before);
}

static int16_t shiftdx, shiftdy;
static int16_t shifted(const uint8_t* b, int16_t x, int16_t y) {
    int16_t sx = x - shiftdx, sy = y - shiftdy;
    return sx >= 0 && sx < fontx && sy >= 0 && sy < fonty ? glyphpixel(b, sx, sy) : 0;
}
static void shiftby(int16_t dx, int16_t dy) {
    shiftdx = dx;
    shiftdy = dy;
    transform(shifted);
}
static void shiftup(void) { shiftby(0, -1); }
static void shiftleft(void) { shiftby(-1, 0); }
static void shiftright(void) { shiftby(1, 0); }
static void shiftdown(void) { shiftby(0, 1); }

static int16_t mirrored(const uint8_t* b, int16_t x, int16_t y) { return glyphpixel(b, fontx - 1 - x, y); }
static int16_t flipped(const uint8_t* b, int16_t x, int16_t y) { return glyphpixel(b, x, fonty - 1 - y); }
static int16_t inverted(const uint8_t* b, int16_t x, int16_t y) { return !glyphpixel(b, x, y); }
static int16_t cleared(const uint8_t*, int16_t, int16_t) { return 0; }
static void mirror(void) { transform(mirrored); }
static void flip(void) { transform(flipped); }
static void invert(void) { transform(inverted); }
static void clearall(void) { transform(cleared); }

// ---- Keys ------------------------------------------------------------------------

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
    openstroke();
    Point(ax, ay, px, py, color, bit);
    save_under(ax, ay, bit);
}
static void setpixel(void) { paint(15); }
static void clearpixel(void) { paint(0); }

// The preview becomes the glyph, as one undo step of the main screen.
static void storepreview(void) {
    uint8_t* block = newblock();
    if (block != nullptr) {
        capture(block);
        undo_put(pnum, block);
    } else {
        capture(walk(pnum)->image);
        undo_forget();
    }
}

static void store(void) {
    storepreview();
    _KS[SC_ESC] = 1;  // the loop ends after this pass
}

static int16_t inroom;  // Editkeycheck is running

// The program ends while the room is started: its edits go into the set, so
// that the recovery file keeps them too.
void keepeditroom(void) {
    if (inroom) storepreview();
    inroom = 0;
}

// The view's top left pixel moves by d, kept inside the glyph.
static void scroll(int16_t* at, int16_t d, int16_t size) {
    *at += d;
    if (*at > size - 32) *at = size - 32;
    if (*at < 0) *at = 0;
    Zoomin(px, py);
}
static void scrollup(void) { scroll(&py, -1, fonty); }
static void scrollleft(void) { scroll(&px, -1, fontx); }
static void scrollright(void) { scroll(&px, 1, fontx); }
static void scrolldown(void) { scroll(&py, 1, fonty); }
static void pageup(void) { scroll(&py, -8, fonty); }
static void pageleft(void) { scroll(&px, -8, fontx); }
static void pageright(void) { scroll(&px, 8, fontx); }
static void pagedown(void) { scroll(&py, 8, fonty); }

enum { ANY, PLAIN, SHIFTED };  // which Shift states a key acts in

struct editkey {
    uint8_t key;    // scan code
    uint8_t shift;  // ANY, PLAIN (without Shift) or SHIFTED (with it)
    uint8_t held;   // 1: acts on every pass while down; 0: consumes the press
    uint8_t under;  // 1: the screen under the pointer goes back before and is saved after
    void (*action)(void);
};

// clang-format off
static const editkey editkeys[] = {
    {SC_UP,    PLAIN,   0, 1, up},
    {SC_LEFT,  PLAIN,   0, 1, left},
    {SC_RIGHT, PLAIN,   0, 1, right},
    {SC_DOWN,  PLAIN,   0, 1, down},
    {SC_UP,    SHIFTED, 0, 1, shiftup},
    {SC_LEFT,  SHIFTED, 0, 1, shiftleft},
    {SC_RIGHT, SHIFTED, 0, 1, shiftright},
    {SC_DOWN,  SHIFTED, 0, 1, shiftdown},
    {SC_D,     ANY,     1, 0, setpixel},
    {SC_E,     ANY,     1, 0, clearpixel},
    {SC_ENTER, ANY,     0, 0, store},
    {SC_I,     PLAIN,   0, 1, scrollup},
    {SC_J,     PLAIN,   0, 1, scrollleft},
    {SC_K,     PLAIN,   0, 1, scrollright},
    {SC_M,     PLAIN,   0, 1, scrolldown},
    {SC_I,     SHIFTED, 0, 1, pageup},
    {SC_J,     SHIFTED, 0, 1, pageleft},
    {SC_K,     SHIFTED, 0, 1, pageright},
    {SC_M,     SHIFTED, 0, 1, pagedown},
    {SC_U,     ANY,     0, 1, undostroke},
    {SC_R,     ANY,     0, 1, redostroke},
    {SC_H,     ANY,     0, 1, mirror},
    {SC_V,     ANY,     0, 1, flip},
    {SC_N,     ANY,     0, 1, invert},
    {SC_C,     ANY,     0, 1, clearall},
};
// clang-format on

static void leaveroom(void) {
    if (started != nullptr) farfree(started);
    started = nullptr;
    hist_clear(&strokes);
    farfree(spare);
    spare = nullptr;
    farfree(bit);
    bit = nullptr;
}

void ImageEdit(void) {
    // A run that ended in the room left these behind on a heap now gone.
    inroom = 0;
    strokes.oldest = strokes.newest = strokes.done = nullptr;
    strokes.count = 0;
    started = nullptr;
    strokeslost = 0;
    uint8_t* scratch = roommemory();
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

// With bit and spare from ImageEdit.
void Editkeycheck(void) {
    ax = ay = px = py = 0;
    lx = lastcell(fontx);
    ly = lastcell(fonty);
    save_under(ax, ay, bit);
    inroom = 1;
    while (_KS[SC_ESC] == 0) {
        hprintfpxy(150, 40, "%3d", ax + px);
        hprintfpxy(150, 60, "%3d", ay + py);
        hputsprite(spritex(ax), 45 + 10 * ay, -16, -16, shape1, shape2);
        // Idle once the pass has drawn, so the screen shown has the cursor.
        pc_idle();
        int16_t shift = (_KS[SC_LSHIFT] | _KS[SC_RSHIFT]) ? SHIFTED : PLAIN;
        for (const editkey& k : editkeys) {
            if (!_KS[k.key] || (k.shift != ANY && k.shift != shift)) continue;
            if (!k.held) _KS[k.key] = 0;
            if (k.under) put_under(ax, ay, bit);
            k.action();
            if (k.under) save_under(ax, ay, bit);
        }
        // A stroke runs while D or E is held.
        if (!_KS[SC_D] && !_KS[SC_E]) closestroke();
    }
    inroom = 0;
    _KS[SC_ESC] = 0;
    leaveroom();
}
