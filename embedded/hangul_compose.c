/* Syllables from jamo pieces, as glyphed's Hangul library composes them:
 * each jamo's piece set is chosen by its neighbours, the three pieces ORed. */
#include "hangul_compose.h"

#include <stddef.h>

#define INITIALS 19
#define MEDIALS 21
#define FINALS 27
/* Initials come first, then medials, then finals, 32 bytes a piece: medials start at 10 * 19 * 32
   = 6080, finals at 6080 + 4 * 21 * 32 = 8768. */
#define MEDIAL_PIECES (10 * INITIALS * 32)
#define FINAL_PIECES (MEDIAL_PIECES + 4 * MEDIALS * 32)

/* [jamo][has a final][index of the neighbour]: the initial's set by its
 * medial, the medial's by its initial, the final's by its medial. */
static const uint8_t piece_set[3][2][22] = {
    {{1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 3, 3, 1, 2, 4, 4, 4, 2, 1, 3, 0},
     {6, 5, 5, 5, 5, 5, 5, 5, 5, 6, 8, 8, 8, 6, 7, 9, 9, 9, 7, 6, 9, 5}},
    {{1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0},
     {3, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 3, 3, 3, 0, 0}},
    {{3, 0, 2, 0, 2, 1, 2, 1, 2, 3, 0, 2, 1, 3, 3, 1, 2, 1, 3, 3, 1, 1},
     {3, 0, 2, 0, 2, 1, 2, 1, 2, 3, 0, 2, 1, 3, 3, 1, 2, 1, 3, 3, 1, 1}},
};

/* U+3131..U+3163 as initial, medial and final index (0: none); a consonant
 * that can begin a syllable is an initial, a cluster a final. */
static const uint8_t compat_jamo[51][3] = {
    {1, 0, 0},  {2, 0, 0},  {0, 0, 3},  {3, 0, 0},  {0, 0, 5},  {0, 0, 6},  {4, 0, 0},  {5, 0, 0},
    {6, 0, 0},  {0, 0, 9},  {0, 0, 10}, {0, 0, 11}, {0, 0, 12}, {0, 0, 13}, {0, 0, 14}, {0, 0, 15},
    {7, 0, 0},  {8, 0, 0},  {9, 0, 0},  {0, 0, 18}, {10, 0, 0}, {11, 0, 0}, {12, 0, 0}, {13, 0, 0},
    {14, 0, 0}, {15, 0, 0}, {16, 0, 0}, {17, 0, 0}, {18, 0, 0}, {19, 0, 0}, {0, 1, 0},  {0, 2, 0},
    {0, 3, 0},  {0, 4, 0},  {0, 5, 0},  {0, 6, 0},  {0, 7, 0},  {0, 8, 0},  {0, 9, 0},  {0, 10, 0},
    {0, 11, 0}, {0, 12, 0}, {0, 13, 0}, {0, 14, 0}, {0, 15, 0}, {0, 16, 0}, {0, 17, 0}, {0, 18, 0},
    {0, 19, 0}, {0, 20, 0}, {0, 21, 0}};

static void or_piece(uint8_t glyph[32], const uint8_t *piece) {
    int k;
    for (k = 0; k < 32; ++k) glyph[k] |= piece[k];
}

int hangul_glyph(const uint8_t *pieces, uint32_t cp, uint8_t glyph[32]) {
    int i, m, f, r, k;
    if (cp >= 0xAC00 && cp <= 0xD7A3) {
        uint32_t s = cp - 0xAC00;
        /* Syllables run by initial, then medial, then final, 588 = 21 * 28 to an initial. U+D55C
           is s = 10588: i = 19, m = 1, f = 4. All count from 1, save that f = 0 means no final. */
        i = (int)(s / 588) + 1;
        m = (int)(s / 28 % 21) + 1;
        f = (int)(s % 28);
    } else if (cp >= 0x3131 && cp <= 0x3163) {
        /* Just one of the three is nonzero, so a lone jamo draws one piece, its set taken from
           column 0 of piece_set. */
        i = compat_jamo[cp - 0x3131][0];
        m = compat_jamo[cp - 0x3131][1];
        f = compat_jamo[cp - 0x3131][2];
    } else {
        return 0;
    }
    for (k = 0; k < 32; ++k) glyph[k] = 0;
    /* Without pieces the glyph is blank but the answer is still 1: the return value tells only
       whether the code point is Hangul. */
    if (pieces == NULL) return 1;
    r = f != 0;
    /* Pieces are stored from index 1 on, hence the - 1. For U+D55C the initial's set is 5, so its
       piece is at (5 * 19 + 18) * 32 = 3616. */
    if (i) or_piece(glyph, pieces + (piece_set[0][r][m] * INITIALS + i - 1) * 32);
    if (m) or_piece(glyph, pieces + MEDIAL_PIECES + (piece_set[1][r][i] * MEDIALS + m - 1) * 32);
    if (f) or_piece(glyph, pieces + FINAL_PIECES + (piece_set[2][r][m] * FINALS + f - 1) * 32);
    return 1;
}

static void plot(const hangul_canvas *c, int x, int y) {
    /* Clipping comes before the byte index and shift are worked out, which need x and y not
       negative. */
    if (x < 0 || y < 0 || x >= c->width || y >= c->height) return;
    if (c->bits)
        c->bits[(long)y * c->stride + x / 8] |= (uint8_t)(0x80 >> (x % 8));
    else if (c->pixel)
        c->pixel(c->user, x, y);
}

/* Rows of (w + 7) / 8 bytes at (x, y). */
static void put_rows(const hangul_canvas *c, int x, int y, const uint8_t *rows, int w, int h) {
    int bytes = (w + 7) / 8, r, k;
    for (r = 0; r < h; ++r)
        for (k = 0; k < w; ++k)
            if (rows[r * bytes + k / 8] & (0x80 >> (k % 8))) plot(c, x + k, y + r);
}

/* Binary search for the first glyph whose code is not below the one sought; it relies on glyphs
   being sorted. A NULL font counts as empty. */
static const glyphed_glyph *find(const glyphed_font *font, uint32_t code) {
    uint32_t lo = 0, hi = font ? font->count : 0;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (font->glyphs[mid].code < code)
            lo = mid + 1;
        else
            hi = mid;
    }
    /* lo equals count when every code is smaller, so the bound is tested before the glyph is read. */
    return lo < (font ? font->count : 0) && font->glyphs[lo].code == code ? &font->glyphs[lo] : NULL;
}

/* An outline one pixel in from the cell's edges. */
static void empty_box(const hangul_canvas *c, int x, int y, int w, int h) {
    int k;
    for (k = 1; k < w - 1; ++k) plot(c, x + k, y + 1), plot(c, x + k, y + h - 2);
    /* Starts at row 2 because the corners are already in the horizontal lines; with a pixel
       callback each is reported once. */
    for (k = 2; k < h - 2; ++k) plot(c, x + 1, y + k), plot(c, x + w - 2, y + k);
}

int hangul_draw_char(const hangul_fonts *f, const hangul_canvas *c, int x, int y, uint32_t cp) {
    uint8_t glyph[32];
    const glyphed_font *other = f->other;
    const glyphed_glyph *g;
    /* pieces is tested first, since hangul_glyph would accept Hangul without them and leave a
       blank; this way it falls through to the other font. */
    if (f->pieces && hangul_glyph(f->pieces, cp, glyph)) {
        put_rows(c, x, y, glyph, 16, 16);
        return 16;
    }
    g = find(other, cp);
    /* A missing space takes neither the default glyph nor the box, only an advance. The sign is
       tested before the cast, which would turn -1 into a huge index. */
    if (g == NULL && other && other->default_glyph >= 0 && (uint32_t)other->default_glyph < other->count &&
        cp != ' ')
        g = &other->glyphs[other->default_glyph];
    if (g) {
        put_rows(c, x + g->xoff, y + other->ascent + g->yoff, other->bitmap + g->offset, g->width, g->height);
        return g->advance;
    }
    if (cp != ' ') empty_box(c, x, y, cp < 0x80 ? 8 : 16, 16);
    return cp < 0x80 ? 8 : 16;
}

uint32_t hangul_utf8_next(const char **s, const char *end) {
    const unsigned char *p = (const unsigned char *)*s;
    uint32_t cp;
    int len, k;
    /* The end gives 0 without moving *s, and so a NUL byte in the text can be told apart only by
       the pointer. */
    if (p >= (const unsigned char *)end) return 0;
    len = p[0] < 0x80 ? 1 : (p[0] >> 5) == 6 ? 2 : (p[0] >> 4) == 14 ? 3 : (p[0] >> 3) == 30 ? 4 : 0;
    /* A stray or cut-off lead byte uses up one byte only, so reading picks up again at the very
       next one. */
    if (len == 0 || (const char *)p + len > end) {
        *s += 1;
        return 0xFFFD;
    }
    cp = len == 1 ? p[0] : len == 2 ? (p[0] & 0x1Fu) : len == 3 ? (p[0] & 0x0Fu) : (p[0] & 0x07u);
    for (k = 1; k < len; ++k) {
        if ((p[k] & 0xC0) != 0x80) {
            *s += 1;
            return 0xFFFD;
        }
        /* Each further byte adds six bits: ED 95 9C goes 0xD, 0x355, 0xD55C. */
        cp = cp << 6 | (p[k] & 0x3Fu);
    }
    *s += len;
    return cp;
}

/* Each step consumes at least one byte, even of a bad sequence, so the loop ends. Newlines get no
   special handling: all is drawn on one line. */
int hangul_draw_utf8(const hangul_fonts *f, const hangul_canvas *c, int x, int y, const char *s, long n) {
    const char *end = s;
    if (n < 0)
        while (*end) ++end;
    else
        end = s + n;
    while (s < end) x += hangul_draw_char(f, c, x, y, hangul_utf8_next(&s, end));
    return x;
}
