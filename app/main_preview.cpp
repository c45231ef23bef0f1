// The font workshop's preview (Alt+P): a line of text set in the glyphs of
// the set in memory, at actual size and enlarged two and four times by the
// library's own enlargement. A jamo set is lent to the library as its
// Hangul font and composes every syllable; an 8 x 16 set of 128 or 256
// glyphs is its Latin font. A character with no glyph shows an empty box.
#include <cstring>

#include "keyboard.h"
#include "main.h"
#include "screen.h"

// Every initial, medial and final jamo at least once.
static const char* const sample =
    "집뺨핥먹쿵쐈볶괜월 끓넷찮쫓삶엷닭좋래 퓨넋받높빚앉같뛰곬 읊엌틔값얘폐뇌교궤"_jh;
static const char* const prompt_preview = "미리 볼 글은 ? "_jh;
const char* const msg_nopreview = "미리 볼 수 없는 글꼴입니다. "_jh;
static const char* const help_preview = "아무 글쇠나 누르면 돌아갑니다. "_jh;

char previewline[PREVIEW_LINE + 1];

static uint8_t* latinfont;

int16_t previewkind(void) {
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
    refer = head;
    for (int16_t k = 0; k < total; k++) {
        refer = refer->next;
        blockbits(refer->image, latinfont + 16 * k);
    }
    _CW->ENG = latinfont;
    if (total == 256) _CW->EGR = latinfont + 128 * 16;
    return 1;
}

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

int16_t previewshow(const char* text) {
    int16_t kind = previewkind();
    FONTS kept;
    hsetreverse(0);
    hsolidbarpxy(0, 0, _CW->width - 1, _CW->height - 1, 0);
    hprintfpxy(10, 4, "%s", "ALT_P 미리보기"_jh);
    hprintfpxy(10, 382, "%s", help_preview);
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
    if (!previewline[0]) strcpy(previewline, sample);
    char text[PREVIEW_LINE + 1];
    strcpy(text, previewline);
    setoldkbdint();
    if (askpreview(text) && text[0]) {
        strcpy(previewline, text);
        if (previewshow(text))
            waitkey();
        else
            notice(msg_nomem);
    }
    setnewkbdint();
    screen1();
    imagelist();
    imagewindow(0);
    status();
}
