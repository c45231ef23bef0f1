/* Hangul for small displays: every syllable composed from one 12,224-byte
 * set of jamo pieces, as glyphed's own Hangul library does, instead of a
 * table of 11,172 whole syllables. C99; no allocation, no globals, nothing
 * to set up. The pieces come from glyphed convert --to c-hangul; other
 * characters from a font written by glyphed convert --to c. */
#ifndef HANGUL_COMPOSE_H
#define HANGUL_COMPOSE_H
#include <stddef.h>
#include <stdint.h>

#ifndef GLYPHED_FONT_TYPES
#define GLYPHED_FONT_TYPES
/* Rows are (width + 7) / 8 bytes, bit 7 of a byte its leftmost pixel, 1 ink. */
typedef struct {
    uint32_t code;          /* Unicode, or the font's own code when it names no charset */
    uint32_t offset;        /* its first row in the font's bitmap */
    uint16_t width, height; /* its bitmap (0 x 0: blank) */
    int16_t advance;        /* how far the pen moves */
    int16_t xoff, yoff;     /* from the pen on the baseline to the bitmap's top left; y grows down */
} glyphed_glyph;
typedef struct {
    const uint8_t *bitmap;
    const glyphed_glyph *glyphs; /* sorted by code */
    uint32_t count;
    uint16_t cell_width, cell_height; /* the font's cell */
    int16_t left;                     /* the cell's left edge from the pen */
    int16_t ascent, descent;          /* rows of the cell above and below the baseline */
    int32_t default_glyph;            /* the glyph for a missing code; -1: none */
    const char *charset;              /* "ISO10646-1", or "" when it names none */
} glyphed_font;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* 10 sets of the 19 initials, 4 of the 21 medials, 4 of the 27 finals,
 * each piece 16 x 16 in 32 bytes (two a row, left byte first). */
#define HANGUL_PIECES_BYTES 12224

typedef struct {
    const uint8_t *pieces;     /* HANGUL_PIECES_BYTES; NULL: no Hangul */
    const glyphed_font *other; /* every other character; NULL: none */
} hangul_fonts;

/* Where ink goes: a 1-bit buffer (rows of stride bytes, bit 7 the leftmost
 * pixel), or, when bits is NULL, pixel() for every ink pixel. Nothing is
 * drawn outside width x height. */
typedef struct {
    uint8_t *bits;
    int width, height, stride;
    void (*pixel)(void *user, int x, int y);
    void *user;
} hangul_canvas;

/* The 16 x 16 glyph of a syllable U+AC00..U+D7A3 or a compatibility jamo
 * U+3131..U+3163 into glyph[32]; 0 for any other code point. */
int hangul_glyph(const uint8_t *pieces, uint32_t cp, uint8_t glyph[32]);

/* One character with the line's top left at (x, y): a syllable or jamo
 * 16 wide, another from the other font on its baseline (the other font's
 * ascent below y), a missing one as that font's default glyph or an empty
 * box (8 wide below U+0080, else 16). Returns the advance. */
int hangul_draw_char(const hangul_fonts *f, const hangul_canvas *c, int x, int y, uint32_t cp);

/* A UTF-8 string of n bytes (up to its NUL when n < 0); a bad sequence is
 * U+FFFD. Returns the pen's x after it. */
int hangul_draw_utf8(const hangul_fonts *f, const hangul_canvas *c, int x, int y, const char *s, long n);

/* The next code point of a UTF-8 string, advancing *s (never past end). */
uint32_t hangul_utf8_next(const char **s, const char *end);

#ifdef __cplusplus
}
#endif
#endif
