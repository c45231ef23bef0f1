// The font workshop's preview (Alt+P): a line of text set in the glyphs of
// the set in memory, at actual size and enlarged two and four times by the
// library's own enlargement. A set whose glyphs came with codes shows each
// character by its code point; a jamo set is lent to the library as its
// Hangul font and composes every syllable; an 8 x 16 set of 128 or 256
// glyphs is its Latin font. A character with no glyph shows an empty box.
#include <cstring>

#include "dialog.h"
#include "fontfile.h"
#include "hangul.h"
#include "keyboard.h"
#include "main_jamo.h"
#include "main_list.h"
#include "main_preview.h"
#include "main_ring.h"
#include "screen.h"

// Every initial, medial and final jamo at least once.
const char* const previewsample =
    "집뺨핥먹쿵쐈볶괜월 끓넷찮쫓삶엷닭좋래 퓨넋받높빚앉같뛰곬 읊엌틔값얘폐뇌교궤"_jh;
static const char* const prompt_preview = "미리 볼 글은 ? "_jh;
const char* const msg_nopreview = "미리 볼 수 없는 글꼴입니다. "_jh;
static const char* const help_preview = "아무 글쇠나 누르면 돌아갑니다. "_jh;

char previewline[PREVIEW_LINE + 1];

static uint8_t* latinfont;
static uint8_t glyphbits[300 * 38];  // one glyph of the largest size

int16_t previewkind(void) {
    if (codereg[0]) return PREVIEW_CODED;
    if (isjamoset()) return PREVIEW_JAMO;
    if (fontx == 8 && fonty == 16 && (total == 128 || total == 256)) return PREVIEW_LATIN;
    return PREVIEW_NONE;
}

// An empty box in place of a character the fonts have no glyph for.
static int16_t emptybox(uint8_t, uint8_t, uint8_t* glyph, int16_t width, int16_t height) {
    int16_t bytes = width / 8;
    memset(glyph, 0, (size_t)bytes * height);
    for (int16_t r = 1; r < height - 1; r++) {
        uint8_t* row = glyph + r * bytes;
        int16_t edge = r == 1 || r == height - 2;
        row[0] = edge ? 0x7F : 0x40;
        row[bytes - 1] |= edge ? 0xFE : 0x02;
        for (int16_t b = 1; b < bytes - 1; b++) row[b] = edge ? 0xFF : 0;
    }
    return 0;
}

// Lends the set to the current window as its font; 0 when memory ran out.
static int16_t lendset(int16_t kind, FONTS* kept) {
    keepfonts(kept);
    if (kind == PREVIEW_JAMO) {
        if (!makejamofont()) return 0;
        registerhanfont(&setfont);
        return 1;
    }
    latinfont = (uint8_t*)farmalloc((unsigned long)total * 16);
    if (latinfont == nullptr) return 0;
    uint8_t* to = latinfont;
    for (NODE* p = firstglyph(); p != nullptr; p = nextglyph(p), to += 16) fontblock_bits(p->image, 8, 16, to);
    _CW->ENG = latinfont;
    if (total == 256) _CW->EGR = latinfont + 128 * 16;
    return 1;
}

// A run that ended in the preview left it on a heap now gone.
void previewreset(void) { latinfont = nullptr; }

static void giveback(const FONTS* kept) {
    putfonts(kept);
    freejamofont();
    farfree(latinfont);
    latinfont = nullptr;
}

// The text from (0, y) in lines of `cells` character cells, never parting
// the two bytes of a code, at most `lines` lines; the y below it.
static int16_t setlines(const char* text, int16_t y, int16_t mag, int16_t lines) {
    hputfont_t* hf = _CW->hputfont;
    hputfont_t* ef = _CW->eputfont;
    int16_t cs = _CW->charspace, ls = _CW->linespace, xm = _xmag, ym = _ymag;
    if (mag > 1) {
        _CW->hputfont = &_hputfont16nx16m;
        _CW->eputfont = &_hputfont8nx16m;
    }
    hsetenlarge(mag, mag);
    int16_t cells = (_CW->width / 8) / mag;
    char chunk[PREVIEW_LINE + 1];
    for (int16_t n = 0; *text && n < lines; n++, y += 16 * mag) {
        int16_t k = 0;
        while (text[k] && k < cells) {
            int16_t two = (uint8_t)text[k] >= 0x80 && text[k + 1];
            if (k + 1 + two > cells) break;
            k += 1 + two;
        }
        memcpy(chunk, text, (size_t)k);
        chunk[k] = 0;
        hputspxy(0, y, chunk);
        text += k;
    }
    _CW->hputfont = hf;
    _CW->eputfont = ef;
    hsetenlarge(xm, ym);
    _CW->charspace = cs;
    _CW->linespace = ls;
    return y;
}

// ---- A set with codes -----------------------------------------------------------
// Each glyph is drawn in tiles of 16 x 16 through the library's glyph
// primitives, enlarged by its own primitive and factors, so a glyph of any
// size shows whole.

// The glyph whose code point is cp, its number from 0; -1 for none.
static int32_t glyphof(uint32_t cp) {
    for (int32_t i = 0; i < total; i++)
        if (fontout_unicode(i) == (int32_t)cp) return i;
    return -1;
}

// ORed onto the black screen, so that the blank part of a tile takes
// nothing away from its neighbours.
static void puttile(int16_t x, int16_t y, const uint8_t* tile, int16_t mag) {
    hputfont_t* put = mag > 1 ? &_hputORfont16nx16m : &_hputORfont16x16;
    _mouguardglyph(put, x, y, 16);
    (*put)(x, y, tile, _CW->forecolor, _CW->backcolor);
    _mouguardexit();
}

// The tiles' rows (or columns) for a glyph of `size`: every 16, the last
// one moved back to end with the glyph, so that no tile reaches past it;
// ORed, the overlap costs nothing.
static int16_t nexttile(int16_t at, int16_t size) {
    at += 16;
    return at < size && at + 16 > size ? size - 16 : at;
}

// Glyph bits of w x h (rows of (w + 7) / 8 bytes) from (x, y), its first
// `cols` columns only: nothing clips the card's bytes, so a tile past the
// screen's right edge would come out rows further down at its left. A
// glyph of 16 rows or more writes no row below its own; at the edge, fewer
// than 16 columns go in one tile moved back to end with them.
static void putglyph(int16_t x, int16_t y, const uint8_t* bits, int16_t w, int16_t h, int16_t mag, int16_t cols) {
    int16_t stride = (w + 7) / 8;
    int16_t first = cols < 16 && x + 16 * mag > _CW->width ? cols - 16 : 0;
    for (int16_t ty = 0; ty < h; ty = nexttile(ty, h))
        for (int16_t tx = first; tx < cols; tx = nexttile(tx, cols)) {
            uint8_t tile[32];
            memset(tile, 0, sizeof tile);
            for (int16_t r = 0; r < 16 && ty + r < h; r++)
                for (int16_t c = tx < 0 ? -tx : 0; c < 16 && tx + c < cols; c++)
                    if (bits[(ty + r) * stride + (tx + c) / 8] >> (7 - (tx + c) % 8) & 1)
                        tile[2 * r + c / 8] |= (uint8_t)(0x80 >> (c % 8));
            puttile((int16_t)(x + tx * mag), (int16_t)(y + ty * mag), tile, mag);
        }
}

// The text in the set's glyphs from (0, y), each glyph its own advance apart,
// else one glyph cell a character (a single-byte one half as wide when the
// cell is 16 or more), wrapped at the screen's edge, at most `lines` lines
// and none past PREVIEW_END; the y below it.
static int16_t setcoded(const char* text, int16_t y, int16_t mag, int16_t lines) {
    int16_t tall = (int16_t)((fonty > 16 ? fonty : 16) * mag);  // the rows a line's tiles take
    if (y + tall > PREVIEW_END) return y;
    if (lines > (PREVIEW_END - y - tall) / (fonty * mag) + 1)
        lines = (PREVIEW_END - y - tall) / (fonty * mag) + 1;
    int16_t xm = _xmag, ym = _ymag;
    _xmag = _ymag = mag;
    int16_t x = 0, n = 1;
    for (const uint8_t* p = (const uint8_t*)text; *p && n <= lines;) {
        int16_t two = p[0] >= 0x80 && p[1];
        uint32_t cp = two ? johab::to_unicode((uint16_t)(p[0] << 8 | p[1])) : p[0];
        p += 1 + two;
        // A two-byte character takes two cells of a narrow font, a single-byte
        // one half of a wide one, as the library's own text does.
        int16_t w = two ? (fontx < 16 ? 2 * fontx : fontx) : fontx < 16 ? fontx : (int16_t)((fontx + 1) / 2);
        int32_t g = cp ? glyphof(cp) : -1;
        NODE* node = g >= 0 ? walk((int16_t)(g + 1)) : nullptr;
        if (node != nullptr && node->advance != NOADVANCE && node->advance >= 0) w = node->advance;  // its own
        if (x > 0 && x + w * mag > _CW->width) {
            if (++n > lines) break;  // the y below stays the last line's
            x = 0;
            y += fonty * mag;
        }
        if (node != nullptr) {
            fontblock_bits(node->image, fontx, fonty, glyphbits);
            int16_t room = (int16_t)((_CW->width - x) / mag);  // the columns left before the edge
            putglyph(x, y, glyphbits, fontx, fonty, mag, fontx < room ? fontx : room);
        } else if (cp != ' ') {  // a space is blank without a glyph too
            uint8_t box[32], half[16];
            emptybox(0, 0, box, 16, 16);
            if (w < 16) {
                emptybox(0, 0, half, 8, 16);
                for (int16_t r = 0; r < 16; r++) box[2 * r] = half[r], box[2 * r + 1] = 0;
            }
            puttile(x, y, box, mag);
        }
        x += w * mag;
    }
    _xmag = xm;
    _ymag = ym;
    return y + fonty * mag;
}

static int16_t showcoded(const char* text) {
    if (!giveset()) {
        fontout_end();
        return 0;
    }
    int16_t y = setcoded(text, PREVIEW_Y, 1, 1);
    y = setcoded(text, y + 8, 2, 2);
    setcoded(text, y + 8, 4, 4);
    fontout_end();
    return 1;
}

int16_t previewshow(const char* text) {
    int16_t kind = previewkind();
    FONTS kept;
    hsetreverse(0);
    hsolidbarpxy(0, 0, _CW->width - 1, _CW->height - 1, 0);
    hprintfpxy(10, 4, "%s", "ALT_P 미리보기"_jh);
    hprintfpxy(10, 382, "%s", help_preview);
    if (kind == PREVIEW_CODED) return showcoded(text);
    if (!lendset(kind, &kept)) {
        giveback(&kept);
        return 0;
    }
    int16_t (*hook)(uint8_t, uint8_t, uint8_t*, int16_t, int16_t) = _hooknocode;
    _hooknocode = emptybox;
    int16_t y = setlines(text, PREVIEW_Y, 1, 1);
    y = setlines(text, y + 8, 2, 2);
    setlines(text, y + 8, 4, 4);
    _hooknocode = hook;
    giveback(&kept);
    return 1;
}

// The line in a prompt window as wide as the screen, the modes at its top
// right; 0 when Esc (or a failed line editor) ended it.
static int16_t askpreview(char* text) {
    int16_t n = (int16_t)strlen(text);
    memset(text + n, ' ', (size_t)(PREVIEW_LINE - n));
    text[PREVIEW_LINE] = 0;
    massagewindow(0, 100, _CW->width - 1, 150, prompt_preview, 2);
    hgotopxy(15, 160);
    int16_t key = promptlineat(text, PREVIEW_LINE, 560, 115);
    if (key == -22) {
        int16_t restore = _restoreline;
        _restoreline = 0;
        key = promptlineat(text, PREVIEW_LINE, 560, 115);
        _restoreline = restore;
    }
    for (n = PREVIEW_LINE; n > 0 && text[n - 1] == ' '; n--) text[n - 1] = 0;
    return key >= 0 && key != _key.cancel;
}

void keyalt_p(void) {
    if (previewkind() == PREVIEW_NONE) {
        notice(msg_nopreview);
        return;
    }
    if (!previewline[0]) strcpy(previewline, previewsample);
    char text[PREVIEW_LINE + 1];
    strcpy(text, previewline);
    setoldkbdint();
    if (askpreview(text) && text[0]) {
        strcpy(previewline, text);
        if (previewshow(text)) {
            hgotopxy((int16_t)(10 + 8 * strlen(help_preview)),
                     382);  // the key reader's cursor after the help
            waitkey();
        } else
            notice(msg_nomem);
    }
    setnewkbdint();
    mainscreen();
}
