// The edit room: the glyph magnified ten times beside its actual-size
// preview, which is the working copy until Enter stores it.
#include <cstdio>
#include <cstring>

#include "dialog.h"
#include "hangul.h"
#include "keyboard.h"
#include "main_edit.h"
#include "main_list.h"
#include "main_mouse.h"
#include "main_ring.h"
#include "main_undo.h"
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

static const int16_t zooms[] = {5, 10, 20, 40};

static int16_t gridcells(void) { return GRID_SIZE / zoom; }

static int16_t lastcell(int16_t size) { return (size < gridcells() ? size : gridcells()) - 1; }

// The cell's inside and the square that shows its pixel.
static int16_t cellx(int16_t ax) { return GRID_X + 1 + zoom * ax; }
static int16_t celly(int16_t ay) { return GRID_Y + 1 + zoom * ay; }

// The cursor sprite's left edge for grid column ax: in the middle of the
// cell, but never past the screen's right edge, which a sprite in the last
// column would cross and be refused.
static int16_t spritex(int16_t ax) {
    int16_t x = GRID_X + zoom * ax + zoom / 2;
    return x + 16 > _pxmax + 1 ? _pxmax + 1 - 16 : x;
}
static int16_t spritey(int16_t ay) { return GRID_Y + zoom * ay + zoom / 2; }

// The cursor is the arrow sprite, or, where the mouse put it, the outline
// of its cell drawn inside the cell in the inverse of what is there.
static int16_t outline;

// The screen under the cursor, saved before the cursor is drawn and put
// back before it moves.
static void save_under(int16_t ax, int16_t ay, uint8_t* bit) {
    if (outline)
        hgetimage(cellx(ax), celly(ay), int16_t(-(zoom - 1)), int16_t(-(zoom - 1)), bit);
    else
        hgetimage(spritex(ax), spritey(ay), -16, -16, bit);
}

static void put_under(int16_t ax, int16_t ay, uint8_t* bit) {
    hputimage(outline ? cellx(ax) : spritex(ax), outline ? celly(ay) : spritey(ay), bit);
}

// The outline from what save_under kept, so drawing it again changes
// nothing: a ring inside the cell's square, thicker at the larger zooms.
static void drawcursor(int16_t ax, int16_t ay, const uint8_t* bit) {
    if (!outline) {
        hputsprite(spritex(ax), spritey(ay), -16, -16, shape1, shape2);
        return;
    }
    int16_t o = zoom / 10, t = zoom < 10 ? 1 : zoom / 10, n = zoom - 2 - 2 * o;
    for (int16_t y = o; y < o + n; y++)
        for (int16_t x = o; x < o + n; x++)
            if (x < o + t || x >= o + n - t || y < o + t || y >= o + n - t)
                hputpixel(cellx(ax) + x, celly(ay) + y, !glyphpixel(bit, x, y));
}

// The square of grid cell (i, j) in colour.
static void square(int16_t i, int16_t j, int16_t color) {
    hsolidbarpxy(cellx(i), celly(j), int16_t(-(zoom - 2)), int16_t(-(zoom - 2)), color);
}

void Point(int16_t ax, int16_t ay, int16_t px, int16_t py, int16_t color, uint8_t* bitimage) {
    put_under(ax, ay, bitimage);
    square(ax, ay, color);
    hputpixel(ax + px, ay + py + 90, color);
}

void Zoomin(int16_t x, int16_t y) {
    int16_t lx = lastcell(fontx), ly = lastcell(fonty);
    for (int16_t i = y; i <= y + ly; i++)
        for (int16_t j = x; j <= x + lx; j++) square(j - x, i - y, hgetpixel(j, 90 + i));
}

// The room's state while Editkeycheck runs: the pointer's cell, the view's
// top left pixel, the last cell of the grid, the screen under the pointer.
static int16_t ax, ay, px, py, lx, ly;
static int16_t lastgx = -1, lastgy;  // the glyph pixel a held mouse button painted last; -1 none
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
        bit = (uint8_t*)farmalloc((unsigned long)himagesize(0, 0, -40, -40));  // the arrow, or an outline at 40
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
            if (i >= 0 && i <= lx && j >= 0 && j <= ly) square(i, j, on);
        }
}

// ---- The room's own undo: one step a stroke ------------------------------------
// A step keeps the preview as it was on the other side of its stroke;
// undo and redo swap it with the screen's, drawing only the difference.

typedef struct stroke {
    HISTITEM link;            // first: a stroke is a history item
    uint8_t* block;           // the preview on the other side; null for a move of the guides:
    int16_t advance, descent;  // the glyph's advance and the font's baseline on the other side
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

// A new stroke's record, or null when there is no room for it: the strokes
// before it can then no longer be undone.
static STROKE* newstroke(void) {
    hist_dropredo(&strokes);
    STROKE* s = (STROKE*)roomalloc(sizeof(STROKE));
    if (s == nullptr) {
        strokeslost |= strokes.count > 0;
        hist_clear(&strokes);
        return nullptr;
    }
    s->block = nullptr;
    hist_add(&strokes, &s->link);
    return s;
}

// The change from `before` to the screen becomes the newest stroke.
static void addstroke(uint8_t* before) {
    STROKE* s = newstroke();
    if (s != nullptr)
        s->block = before;
    else
        farfree(before);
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

static int16_t roomadvance, roomdescent;  // the glyph's advance and the font's baseline as the room has them

static void swapstroke(STROKE* s) {
    if (s->block == nullptr) {
        int16_t a = roomadvance, d = roomdescent;
        roomadvance = s->advance;
        roomdescent = s->descent;
        s->advance = a;
        s->descent = d;
        return;
    }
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

// ---- The glyph's advance and the font's baseline ---------------------------------
// Moved in the room's copies, each move a stroke, and stored with the pixels
// at Enter. Each is a guide: on the grid its grid line drawn twice as thick
// (the cells' gap beside it inked) with a tick past the grid's edge, and by
// the preview a tick past the glyph: under the advance's column, beside the
// first row under the baseline.

enum { MOST_ADVANCE = 1024 };

// The column the pen goes on from, the first row under the baseline (-1 none).
static int16_t advancecol(void) { return -theset.xoff + (roomadvance == NOADVANCE ? fontx : roomadvance); }
static int16_t baselinerow(void) {
    return roomdescent == NOBASE || roomdescent < 0 || roomdescent > fonty ? -1 : fonty - roomdescent;
}

typedef struct {
    int16_t col, row;  // as advancecol and baselinerow gave them
    int16_t px, py, zoom, lx, ly;
} GUIDES;
static GUIDES drawn;      // the guides on the screen
static int16_t guidesup;  // drawn holds them

static void guidemark(int16_t x, int16_t y, int16_t color) {
    if (x >= 0 && x <= _pxmax && y >= 0 && y <= _pymax) hputpixel(x, y, color);
}

// A guide in colour (0 takes it away): the grid's lines stay as they are.
static void drawguides(const GUIDES* g, int16_t color) {
    int16_t right = GRID_X + g->zoom * (g->lx + 1), bottom = GRID_Y + g->zoom * (g->ly + 1);
    int16_t i = g->col - g->px, j = g->row - g->py;
    if (i >= 0 && i <= g->lx + 1) {
        int16_t x = GRID_X + g->zoom * i - 1;  // outside the grid at its left edge: no lines there
        for (int16_t y = GRID_Y; y <= bottom; y++)
            guidemark(x, y, i > 0 && (y - GRID_Y) % g->zoom == 0 ? 15 : color);
        for (int16_t y = bottom + 2; y <= bottom + 6; y++) guidemark(x, y, color), guidemark(x + 1, y, color);
    }
    if (g->row >= 0 && j >= 0 && j <= g->ly + 1) {
        int16_t y = GRID_Y + g->zoom * j - 1;
        for (int16_t x = GRID_X; x <= right; x++)
            guidemark(x, y, j > 0 && (x - GRID_X) % g->zoom == 0 ? 15 : color);
        for (int16_t x = right + 2; x <= right + 6; x++) guidemark(x, y, color), guidemark(x, y + 1, color);
    }
    if (g->col >= 0 && g->col < GRID_X - 4)
        for (int16_t y = 90 + fonty + 2; y <= 90 + fonty + 5; y++) guidemark(g->col, y, color);
    if (g->row >= 0)
        for (int16_t x = fontx + 2; x <= fontx + 5; x++) guidemark(x, 90 + g->row, color);
}

// The guides where the room has them now, when they moved; with the numbers
// beside the cursor's ("너비" the advance, "기준" the rows above the baseline).
static void guides(void) {
    GUIDES g = {advancecol(), baselinerow(), px, py, zoom, lx, ly};
    if (!guidesup || memcmp(&g, &drawn, sizeof g) != 0) {
        put_under(ax, ay, bit);
        if (guidesup) drawguides(&drawn, 0);
        drawguides(&g, 15);
        drawn = g;
        guidesup = 1;
        save_under(ax, ay, bit);
    }
    // (a baseline outside the cell has its number too, as far as 3 places go)
    char base[8] = "  -";
    int16_t above = roomdescent == NOBASE ? -1000 : fonty - roomdescent;
    if (above >= -99 && above <= 999) snprintf(base, sizeof base, "%3d", above);
    // as wide as the widest advance, so that what follows stays put, and
    // clear of the guide an advance of 0 draws left of the grid
    hprintfpxy(180, 60, "너비%4d 기준%s"_jh, roomadvance == NOADVANCE ? fontx : roomadvance, base);
}

// A move of the advance or the baseline, undone as a stroke.
static void movemetrics(int16_t advance, int16_t descent) {
    closestroke();
    if (advance == roomadvance && descent == roomdescent) return;
    STROKE* s = newstroke();
    if (s != nullptr) {
        s->advance = roomadvance;
        s->descent = roomdescent;
    }
    roomadvance = advance;
    roomdescent = descent;
}

static void advanceby(int16_t d) {
    int16_t a = (roomadvance == NOADVANCE ? fontx : roomadvance) + d;
    if (a >= 0 && a <= MOST_ADVANCE) movemetrics(a, roomdescent);
}
static void narrower(void) { advanceby(-1); }
static void wider(void) { advanceby(1); }

// A font without a baseline gets the one an export would give it first,
// and one outside the cell comes to the cell's nearest edge.
static void baselineby(int16_t d) {
    int16_t descent = roomdescent == NOBASE ? fonty / 8 : roomdescent + d;
    movemetrics(roomadvance, descent < 0 ? 0 : descent > fonty ? fonty : descent);
}
static void baselineup(void) { baselineby(1); }
static void baselinedown(void) { baselineby(-1); }

// ---- Keys ------------------------------------------------------------------------

// The arrows move the arrow: the outline is the mouse's.
static void up(void) {
    outline = 0;
    if (--ay < 0) ay = ly;
}
static void left(void) {
    outline = 0;
    if (--ax < 0) ax = lx;
}
static void right(void) {
    outline = 0;
    if (++ax > lx) ax = 0;
}
static void down(void) {
    outline = 0;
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
        undo_putall(pnum, block, roomadvance, roomdescent);
    } else {
        NODE* p = walk(pnum);
        capture(p->image);
        p->advance = roomadvance;
        theset.descent = roomdescent;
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

static int16_t clampview(int16_t at, int16_t size) {
    if (at > size - gridcells()) at = size - gridcells();
    return at < 0 ? 0 : at;
}

// The view's top left pixel moves by d, kept inside the glyph.
static void scroll(int16_t* at, int16_t d, int16_t size) {
    *at = clampview(*at + d, size);
    Zoomin(px, py);
    lastgx = -1;  // a held button goes on from where the mouse is now
}

// The view with glyph pixel (gx, gy) in its middle, as far as the glyph
// allows, and the cursor on it.
static void centre(int16_t gx, int16_t gy) {
    px = clampview(gx - (lx + 1) / 2, fontx);
    py = clampview(gy - (ly + 1) / 2, fonty);
    ax = gx - px;
    ay = gy - py;
    lastgx = -1;
}

// A zoom among those that fill the grid area; the view and the cursor
// follow the glyph pixel under the cursor.
static void zoomto(int16_t z) {
    if (z == zoom) return;
    int16_t gx = ax + px, gy = ay + py;
    put_under(ax, ay, bit);
    capture(spare);
    zoom = z;
    lx = lastcell(fontx);
    ly = lastcell(fonty);
    centre(gx, gy);
    screen2(fontx, fonty);
    guidesup = 0;
    hputimage(0, 90, spare);
    Zoomin(px, py);
    save_under(ax, ay, bit);
}

static void zoomby(int16_t steps) {
    int16_t k = 0;
    while (zooms[k] != zoom) k++;
    k += steps;
    int16_t last = int16_t(sizeof zooms / sizeof *zooms - 1);
    zoomto(zooms[k < 0 ? 0 : k > last ? last : k]);
}
static void zoomin(void) { zoomby(1); }
static void zoomout(void) { zoomby(-1); }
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
    {SC_EQUALS, ANY,    0, 0, zoomin},
    {SC_MINUS, ANY,     0, 0, zoomout},
    {SC_PADPLUS, ANY,   0, 0, zoomin},
    {SC_PADMINUS, ANY,  0, 0, zoomout},
    {SC_LBRACKET, ANY,  0, 0, narrower},
    {SC_RBRACKET, ANY,  0, 0, wider},
    {SC_PGUP,  ANY,     0, 0, baselineup},
    {SC_PGDN,  ANY,     0, 0, baselinedown},
};
// clang-format on

// ---- The mouse -----------------------------------------------------------------
// Over the grid the driver's pointer is hidden and the cursor is the outline
// of the cell under the mouse. A button held paints (left) or clears
// (right) every cell the mouse crosses, one stroke from press to release;
// a click on the preview brings that part of the glyph into view.

static int16_t overgrid;        // the mouse is over the grid
static int16_t brush = -1;      // the held button's colour, -1 none

// The grid cell under (x, y); 0 outside the grid.
static int16_t cellat(int16_t x, int16_t y, int16_t* i, int16_t* j) {
    if (x < GRID_X || y < GRID_Y) return 0;
    *i = (x - GRID_X) / zoom;
    *j = (y - GRID_Y) / zoom;
    return *i <= lx && *j <= ly;
}

// The cursor onto cell (i, j), as the outline.
static void pointto(int16_t i, int16_t j) {
    if (outline && i == ax && j == ay) return;
    put_under(ax, ay, bit);
    ax = i;
    ay = j;
    outline = 1;
    save_under(ax, ay, bit);
}

// Every glyph pixel on the line from the last one painted to (gx, gy), so
// that a fast mouse leaves no gaps.
static void brushto(int16_t gx, int16_t gy) {
    if (lastgx < 0) {
        lastgx = gx;
        lastgy = gy;
    }
    int16_t x = lastgx, y = lastgy;
    int16_t dx = gx > x ? gx - x : x - gx, dy = gy > y ? gy - y : y - gy;
    int16_t sx = gx > x ? 1 : -1, sy = gy > y ? 1 : -1, err = dx - dy;
    for (;;) {
        pointto(x - px, y - py);
        paint(brush);
        if (x == gx && y == gy) break;
        int16_t e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
    lastgx = gx;
    lastgy = gy;
}

static void roommouse(void) {
    readmouse();
    if (!mouse.used) return;
    if (mouse.wheel != 0) {
        put_under(ax, ay, bit);
        if (_KS[SC_CTRL])
            zoomby(int16_t(-mouse.wheel));
        else if (_KS[SC_LSHIFT] | _KS[SC_RSHIFT])
            scroll(&px, int16_t(4 * mouse.wheel), fontx);
        else
            scroll(&py, int16_t(4 * mouse.wheel), fonty);
        save_under(ax, ay, bit);
    }
    int16_t i, j;
    for (int16_t b = 0; b < 2; b++) {
        if (!mouse.pressed[b]) continue;
        int16_t x = mouse.pressx[b], y = mouse.pressy[b];
        if (b == 0 && inside(x, y, 0, 90, int16_t(fontx - 1), int16_t(90 + fonty - 1))) {
            put_under(ax, ay, bit);
            centre(x, int16_t(y - 90));
            Zoomin(px, py);
            save_under(ax, ay, bit);
        } else if (cellat(x, y, &i, &j)) {
            brush = b == 0 ? 15 : 0;
            lastgx = -1;
            brushto(i + px, j + py);
        }
    }
    int16_t in = cellat(mouse.x, mouse.y, &i, &j);
    if (in != overgrid) {
        overgrid = in;
        if (in) {
            hmousehide();
        } else {
            hmouseshow();
            put_under(ax, ay, bit);
            outline = 0;
            save_under(ax, ay, bit);
        }
    }
    if (!(mouse.buttons & 3)) brush = -1;
    // Resting over the grid the mouse leaves the cursor where the keys put it.
    if (in && brush >= 0)
        brushto(i + px, j + py);
    else if (in && mouse.moved)
        pointto(i, j);
}

static void leaveroom(void) {
    if (overgrid) hmouseshow();
    overgrid = 0;
    outline = 0;
    brush = -1;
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
    outline = overgrid = 0;
    brush = -1;
    uint8_t* scratch = roommemory();
    if (scratch == nullptr) {
        notice(msg_nomem);
        return;
    }
    hgetimage((fontx + 10) * cx + THUMB_X, (fonty + 10) * cy + THUMB_Y, -fontx, -fonty, scratch);
    roomadvance = walk(pnum)->advance;
    roomdescent = theset.descent;
    guidesup = 0;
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
        guides();
        drawcursor(ax, ay, bit);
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
        roommouse();
        // A stroke runs while D or E or a mouse button is held.
        if (!_KS[SC_D] && !_KS[SC_E] && brush < 0) closestroke();
    }
    inroom = 0;
    _KS[SC_ESC] = 0;
    leaveroom();
}
