// The font workshop's jamo side: the set in memory as the library's own
// Hangul font, and Alt+J, every syllable the set selection composes with
// the current piece, each with an overlap of pieces framed and, enlarged,
// the pixels two pieces ink at once in a checker.
#include <cstdio>
#include <cstring>

#include "dialog.h"
#include "fontfile.h"
#include "hangul.h"
#include "jamofit.h"
#include "keyboard.h"
#include "main_edit.h"
#include "main_jamo.h"
#include "main_list.h"
#include "main_ring.h"
#include "screen.h"

static const jamofit::Layout layout = {_hinfo10x4x4.initial, _hinfo10x4x4.medial, _hinfo10x4x4.final,
                                       _hinfo10x4x4.fontindex};

const char* const msg_nojamo = "한글 낱자 글꼴이 아닙니다. "_jh;

int16_t isjamoset(void) { return fontx == 16 && fonty == 16 && total == jamofit::piece_count(layout); }

uint8_t* jamofont;
linkedin_hanfont_t setfont;

int16_t makejamofont(void) {
    if (jamofont == nullptr) jamofont = (uint8_t*)farmalloc((unsigned long)total * 32);
    if (jamofont == nullptr) return 0;
    uint8_t* to = jamofont;
    for (NODE* p = firstglyph(); p != nullptr; p = nextglyph(p), to += 32) fontblock_bits(p->image, 16, 16, to);
    setfont.HAN1 = jamofont;
    setfont.HAN2 = jamofont + 32 * jamofit::medial_base(layout);
    setfont.HAN3 = jamofont + 32 * jamofit::final_base(layout);
    setfont.fontindex = _hinfo10x4x4.fontindex;
    return 1;
}

void freejamofont(void) {
    farfree(jamofont);
    jamofont = nullptr;
}

// A run that ended in Alt+J left it on a heap now gone.
void jamoreset(void) { jamofont = nullptr; }

void keepfonts(FONTS* f) {
    f->HAN = _CW->HAN;
    f->HAN1 = _CW->HAN1;
    f->HAN2 = _CW->HAN2;
    f->HAN3 = _CW->HAN3;
    f->fontindex = _CW->fontindex;
    f->ENG = _CW->ENG;
    f->EGR = _CW->EGR;
}

void putfonts(const FONTS* f) {
    _CW->HAN = f->HAN;
    _CW->HAN1 = f->HAN1;
    _CW->HAN2 = f->HAN2;
    _CW->HAN3 = f->HAN3;
    _CW->fontindex = f->fontindex;
    _CW->ENG = f->ENG;
    _CW->EGR = f->EGR;
}

int16_t jamouses(int16_t piece, int16_t* uses) {
    int16_t n = 0;
    for (int16_t s = 0; s < jamofit::n_syllables; s++) {
        int p[3];
        jamofit::pieces_of(layout, s, p);
        if (p[0] == piece || p[1] == piece || p[2] == piece) uses[n++] = s;
    }
    return n;
}

static uint16_t piecerow(int16_t piece, int16_t r) {
    const uint8_t* g = jamofont + 32 * piece + 2 * r;
    return (uint16_t)(g[0] << 8 | g[1]);
}

int16_t jamooverlap(int16_t s, uint16_t* rows) {
    int p[3];
    jamofit::pieces_of(layout, s, p);
    uint16_t any = 0;
    for (int16_t r = 0; r < 16; r++) {
        uint16_t a = piecerow((int16_t)p[0], r), b = piecerow((int16_t)p[1], r);
        uint16_t c = p[2] == jamofit::none ? 0 : piecerow((int16_t)p[2], r);
        rows[r] = (uint16_t)((a & b) | (a & c) | (b & c));
        any |= rows[r];
    }
    return any != 0;
}

// The lone letter of a piece as Johab, and its kind, set and jamo index.
static uint16_t piecename(int16_t piece, const char** kind, int16_t* set) {
    int16_t mb = (int16_t)jamofit::medial_base(layout), fb = (int16_t)jamofit::final_base(layout);
    if (piece < mb) {
        *kind = "초성"_jh;
        *set = piece / jamofit::n_initial;
        return johab::pack(johab::initial_code[piece % jamofit::n_initial], johab::fill_medial,
                           johab::fill_final);
    }
    if (piece < fb) {
        *kind = "중성"_jh;
        *set = (piece - mb) / jamofit::n_medial;
        return johab::pack(johab::fill_initial, johab::medial_code[(piece - mb) % jamofit::n_medial],
                           johab::fill_final);
    }
    *kind = "종성"_jh;
    *set = (piece - fb) / jamofit::n_final;
    return johab::pack(johab::fill_initial, johab::fill_medial,
                       johab::final_code[(piece - fb) % jamofit::n_final + 1]);
}

static uint16_t syllablecode(int16_t s) { return johab::from_unicode(syllable::first + (uint32_t)s); }

// ---- Alt+J ---------------------------------------------------------------------
// Syllables in cells of 24 pixels from (10, 48), 17 a row, 14 rows a page;
// the syllable under the cursor 8 times enlarged at (456, 64).
enum { CELL = 24, GRIDX = 10, GRIDY = 48, GRIDCOLS = 17, GRIDROWS = 14, PERPAGE = GRIDCOLS * GRIDROWS };
// The key line, in the screen's last 16 rows, below the page of syllables.
enum { KEYLINE_Y = 400 - 16 };
static_assert(GRIDY + CELL * GRIDROWS <= KEYLINE_Y, "the page stays above the key line");
enum { BIGX = 456, BIGY = 64, BIGSTEP = 8 };

static int16_t jpiece, jcount, jat, jpx, jpy;
static int16_t juses[600];  // more than any piece of the layout has

static int16_t cellx(int16_t k) { return GRIDX + CELL * (k % PERPAGE % GRIDCOLS); }
static int16_t celly(int16_t k) { return GRIDY + CELL * (k % PERPAGE / GRIDCOLS); }

static void drawsyllable(int16_t s, int16_t x, int16_t y) {
    uint16_t code = syllablecode(s);
    _hputch16x16((uint8_t)(code >> 8), (uint8_t)code, x, y);
}

static void drawpage(void) {
    hsolidbarpxy(GRIDX - 2, GRIDY - 2, GRIDX + CELL * GRIDCOLS, GRIDY + CELL * GRIDROWS - 1, 0);
    FONTS kept;
    keepfonts(&kept);
    registerhanfont(&setfont);
    int16_t first = jat / PERPAGE * PERPAGE;
    for (int16_t k = first; k < jcount && k < first + PERPAGE; k++) {
        int16_t x = cellx(k), y = celly(k);
        uint16_t ov[16];
        // At actual size as text shows it, framed where pieces overlap;
        // the enlarged view shows which pixels.
        drawsyllable(juses[k], x + 4, y + 4);
        if (jamooverlap(juses[k], ov)) hbox(x + 1, y + 1, x + CELL - 2, y + CELL - 2, 15);
    }
    putfonts(&kept);
}

// The pieces of syllable s with ink at (x, y): a bit each, initial first.
static int16_t inkat(int16_t s, int16_t x, int16_t y, int* p) {
    jamofit::pieces_of(layout, s, p);
    int16_t bits = 0;
    for (int16_t k = 0; k < 3; k++)
        if (p[k] != jamofit::none && piecerow((int16_t)p[k], y) >> (15 - x) & 1) bits |= (int16_t)(1 << k);
    return bits;
}

// The piece Enter opens: of those inking the pixel under the cursor, one
// that is not the piece Alt+J shows (the other party of an overlap), else
// the shown piece.
static int16_t pieceunder(void) {
    int p[3];
    int16_t bits = inkat(juses[jat], jpx, jpy, p);
    for (int16_t k = 0; k < 3; k++)
        if (bits >> k & 1 && p[k] != jpiece) return (int16_t)p[k];
    return jpiece;
}

static void drawbig(void) {
    int p[3];
    for (int16_t y = 0; y < 16; y++)
        for (int16_t x = 0; x < 16; x++) {
            int16_t bits = inkat(juses[jat], x, y, p);
            int16_t sx = BIGX + BIGSTEP * x, sy = BIGY + BIGSTEP * y;
            hsolidbarpxy(sx, sy, sx + BIGSTEP - 2, sy + BIGSTEP - 2, bits ? 15 : 0);
            if (bits & (bits - 1))  // two pieces or more: a checker
                for (int16_t j = 0; j < BIGSTEP - 1; j++)
                    for (int16_t i = (j & 1); i < BIGSTEP - 1; i += 2) hputpixel(sx + i, sy + j, 0);
        }
    int16_t set;
    const char* kind;
    uint16_t s = syllablecode(juses[jat]);
    int16_t under = pieceunder();
    uint16_t name = piecename(under, &kind, &set);
    char text[3] = {(char)(s >> 8), (char)s, 0}, letter[3] = {(char)(name >> 8), (char)name, 0};
    hprintfpxy(440, 200, "글자 : %s  점 : %2d, %2d"_jh, text, jpx, jpy);
    hprintfpxy(440, 220, "조각 : %s %d벌 %s %3d번 "_jh, kind, set, letter, under + 1);
}

static void drawcursor(int16_t color) {
    int16_t x = cellx(jat), y = celly(jat);
    hbox(x - 1, y - 1, x + CELL - 1, y + CELL - 1, color);
    int16_t sx = BIGX + BIGSTEP * jpx, sy = BIGY + BIGSTEP * jpy;
    hbox(sx - 1, sy - 1, sx + BIGSTEP - 1, sy + BIGSTEP - 1, color);
}

static void jamoscreen(void) {
    hsetreverse(0);
    hsolidbarpxy(0, 0, _CW->width - 1, _CW->height - 1, 0);
    int16_t set;
    const char* kind;
    uint16_t name = piecename(jpiece, &kind, &set);
    char letter[3] = {(char)(name >> 8), (char)name, 0};
    int16_t over = 0;
    for (int16_t k = 0; k < jcount; k++) {
        uint16_t ov[16];
        over += jamooverlap(juses[k], ov);
    }
    hprintfpxy(10, 8, "ALT_J 쓰이는 글자 : %s %d벌 %s (%d번)"_jh, kind, set, letter, jpiece + 1);
    hprintfpxy(10, 26, "모두 %d자, 겹친 글자 %d자"_jh, jcount, over);
    hprintfpxy(10, KEYLINE_Y, "%s"_jh, "화살표 글자  I J K M 점  ENTER 편집실로  ESC 돌아가기"_jh);
}

static void showpage(void) {
    int16_t pages = (jcount + PERPAGE - 1) / PERPAGE;
    hprintfpxy(300, 26, "%d / %d 쪽   "_jh, jat / PERPAGE + 1, pages);
    drawpage();
}

static void jmove(int16_t to) {
    if (to < 0 || to >= jcount) return;
    int16_t turn = to / PERPAGE != jat / PERPAGE;
    jat = to;
    if (turn) showpage();
}

void jamoview(int16_t piece) {
    jpiece = piece;
    jcount = jamouses(jpiece, juses);
    jat = jpx = jpy = 0;
    jamoscreen();
    showpage();
    drawbig();
    drawcursor(15);
}

void keyalt_j(void) {
    if (!isjamoset()) {
        notice(msg_nojamo);
        return;
    }
    if (!makejamofont()) {
        notice(msg_nomem);
        return;
    }
    jamoview(pnum - 1);
    while (_KS[SC_ESC] == 0) {
        drawbig();
        drawcursor(15);
        pc_idle();
        int16_t was = jat, wx = jpx, wy = jpy;
        if (_KS[SC_UP]) _KS[SC_UP] = 0, jmove(jat - GRIDCOLS);
        if (_KS[SC_DOWN]) _KS[SC_DOWN] = 0, jmove(jat + GRIDCOLS);
        if (_KS[SC_LEFT]) _KS[SC_LEFT] = 0, jmove(jat - 1);
        if (_KS[SC_RIGHT]) _KS[SC_RIGHT] = 0, jmove(jat + 1);
        if (_KS[SC_I]) _KS[SC_I] = 0, jpy = (jpy + 15) % 16;
        if (_KS[SC_M]) _KS[SC_M] = 0, jpy = (jpy + 1) % 16;
        if (_KS[SC_J]) _KS[SC_J] = 0, jpx = (jpx + 15) % 16;
        if (_KS[SC_K]) _KS[SC_K] = 0, jpx = (jpx + 1) % 16;
        if (was != jat || wx != jpx || wy != jpy) {
            int16_t now = jat, nx = jpx, ny = jpy;
            jat = was, jpx = wx, jpy = wy;
            drawcursor(0);
            jat = now, jpx = nx, jpy = ny;
        }
        if (_KS[SC_ENTER]) {
            _KS[SC_ENTER] = 0;
            // To the edit room on the piece, through the list view it
            // takes the glyph from; then back here with the pieces anew.
            setcursor(pieceunder() + 1);
            mainscreen();
            ImageEdit();
            makejamofont();
            jamoscreen();
            showpage();
        }
    }
    _KS[SC_ESC] = 0;
    freejamofont();
    mainscreen();
}

// ---- Alt+W of a syllable font to HANKOP.FNT -------------------------------------
// The pieces are fitted to the set's syllables before the export goes on,
// and the fit shown first: Esc there abandons the export.
int16_t fitreport(const char* name) {
    massagewindow(0, 100, _CW->width - 1, 150, "글자 모양을 맞추고 있습니다. "_jh, 1);
    jamofit::Report r;
    int16_t fitted = (int16_t)jamofit::fit_export(name, layout, &r);
    if (fitted <= 0) {
        mainscreen();
        if (fitted < 0) notice(msg_nomem);
        return fitted == 0;
    }
    long mean = r.known ? (r.differing * 100 + r.known / 2) / r.known : 0;
    char figures[96], worst[96];
    snprintf(figures, sizeof figures, "음절 %d자 중 %d자가 똑같고, 평균 %ld.%02ld점 다릅니다. "_jh, r.known,
             r.identical, mean / 100, mean % 100);
    int16_t n = (int16_t)strlen(strcpy(worst, "가장 다른 글자 :"_jh));
    for (const jamofit::Worst& w : r.worst) {
        uint16_t code = syllablecode((int16_t)w.syllable);
        worst[n++] = ' ';
        worst[n++] = (char)(code >> 8);
        worst[n++] = (char)code;
    }
    worst[n] = 0;
    massagewindow(0, 100, _CW->width - 1, 150, figures, 2);
    hprintfpxy(15, 160, "%s", worst);
    hgotopxy((int16_t)(15 + 8 * n), 160);  // the key reader's cursor goes after the text
    int16_t hooked = kbdinstalled;
    if (hooked) setoldkbdint();
    int16_t key = waitkey();
    if (hooked) setnewkbdint();
    mainscreen();
    return key != 27;
}
