// The list view: pages of actual-size thumbnails and the highlight.
#include "hangul.h"
#include "main_list.h"
#include "main_ring.h"
#include "screen.h"

// The page shown and the highlighted cell's column and row on it count from 0, pnum from 1; they
// must change together.
int16_t page, cx, cy;

int16_t columns(void) {
    int16_t c = 300 / (fontx + 10);
    // A glyph wider than 290 pixels would give 0, and setcursor divides by this.
    return c < 1 ? 1 : c;
}

int16_t rows(void) {
    int16_t r = 300 / (fonty + 10);
    return r < 1 ? 1 : r;
}

void imagelist(void) {
    int16_t cols = columns(), rws = rows();
    clearlist();
    if (head == nullptr) return;
    NODE* p = walk(page * cols * rws + 1);
    for (int16_t i = 0; i < rws; i++) {
        for (int16_t j = 0; j < cols; j++) {
            hputimage((fontx + 10) * j + THUMB_X, (fonty + 10) * i + THUMB_Y, p->image);
            if ((p = nextglyph(p)) == nullptr) return;
        }
    }
}

static void highlight(int16_t color) {
    int16_t x = (fontx + 10) * cx + THUMB_X, y = (fonty + 10) * cy + THUMB_Y;
    // Frames of neighbouring cells share an edge, so the old one is erased before the new one is
    // drawn.
    hbox(x - 5, y - 5, x + fontx + 5, y + fonty + 5, color);
}

void imagewindow(int16_t op) {
    int16_t cols = columns();
    int16_t lastcol = cols - 1, lastrow = rows() - 1;
    highlight(0);
    switch (op) {
    case 1:
        if (pnum - cols >= 1) {
            cy--;
            pnum -= cols;
        }
        break;
    case 3:
        if (pnum <= 1) break;
        cx--;
        pnum--;
        if (cx < 0) {
            cx = lastcol;
            cy--;
        }
        break;
    case 2:
        // Refused when no glyph lies straight below, even if a shorter last row follows.
        if (pnum + cols <= total) {
            cy++;
            pnum += cols;
        }
        break;
    case 4:
        if (pnum + 1 > total) break;
        cx++;
        pnum++;
        if (cx > lastcol) {
            cx = 0;
            cy++;
        }
        break;
    }
    // A step off the page leaves cy at -1 or lastrow + 1, which turns the page.
    if (cy < 0) {
        page--;
        cy = lastrow;
        imagelist();
    } else if (cy > lastrow) {
        page++;
        cy = 0;
        imagelist();
    }
    highlight(15);
}

// Straight to glyph n (kept inside the set), turning the page if needed.
void imagegoto(int16_t n) {
    if (n > total) n = total;
    // Tested last, so an empty set gives 1, not 0.
    if (n < 1) n = 1;
    int16_t shown = page;
    highlight(0);
    setcursor(n);
    if (page != shown) imagelist();
    highlight(15);
    status();
}

void mainscreen(void) {
    screen1();
    imagelist();
    // No case matches 0, so only the frame is drawn.
    if (head != nullptr) imagewindow(0);
    status();
}

void setcursor(int16_t n) {
    int16_t cols = columns(), per = cols * rows();
    pnum = n;
    // With 11 columns and 11 rows, glyph 130 gives page 1, cy 0, cx 8.
    page = (n - 1) / per;
    cy = ((n - 1) % per) / cols;
    cx = (n - 1) % cols;
}
