// The main screen, the edit room's background, message windows, the
// highlight box and the status panel.
#include "fontfile.h"
#include "hangul.h"
#include "main_mouse.h"
#include "main_ring.h"
#include "screen.h"

#include <cstdio>
#include <cstring>


// Pixels a cell of the grid takes, its line included: the grid area is
// 320 pixels square at every zoom, 10 being the first one.
int16_t zoom = 10;

void screenreset(void) { zoom = 10; }

struct label {
    int16_t y;
    const char* text;
    uint8_t key;  // the command's key, for a click on the label; 0 none
};

static const label mainlabels[] = {
    {30, "현재 번호 :"_jh, 0},           {60, "가로 크기 :"_jh, 0},          {85, "세로 크기 :"_jh, 0},
    {105, "전체 갯수 :"_jh, 0},          {140, "ALT_S 저장하기"_jh, SC_S},   {160, "ALT_L 불러오기"_jh, SC_L},
    {180, "ALT_I 삽입하기"_jh, SC_I},    {200, "ALT_E 지 우 기"_jh, SC_E},   {220, "ALT_C 복사하기"_jh, SC_C},
    {240, "ALT_V 붙 이 기"_jh, SC_V},    {260, "ENTER 편집실로"_jh, SC_ENTER}, {280, "ALT_U 되돌리기"_jh, SC_U},
    {300, "ALT_R 다시하기"_jh, SC_R},    {320, "ALT_G 찾아가기"_jh, SC_G},   {340, "ALT_N 새 글 꼴"_jh, SC_N},
    {360, "ALT_X 끝 내 기"_jh, SC_X},
};

// The font workshop's commands, in a second column.
static const label sidelabels[] = {
    {140, "ALT_J 쓰이는 글자"_jh, SC_J},
    {160, "ALT_W 내보내기"_jh, SC_W},
    {180, "ALT_P 미리보기"_jh, SC_P},
};

static uint8_t labelin(const label* l, int16_t n, int16_t lx, int16_t x, int16_t y) {
    for (int16_t i = 0; i < n; i++)
        if (l[i].key && inside(x, y, lx, l[i].y, int16_t(lx + 8 * strlen(l[i].text) - 1), int16_t(l[i].y + 15)))
            return l[i].key;
    return 0;
}

uint8_t labelat(int16_t x, int16_t y) {
    uint8_t k = labelin(mainlabels, int16_t(sizeof mainlabels / sizeof *mainlabels), 10, x, y);
    return k ? k : labelin(sidelabels, int16_t(sizeof sidelabels / sizeof *sidelabels), 130, x, y);
}

void screen1(void) {
    hsetreverse(1);
    hsolidbarpxy(0, 0, _CW->width - 1, _CW->height - 1, 15);
    clearlist();
    for (const label& l : mainlabels) hprintfpxy(10, l.y, "%s", l.text);
    for (const label& l : sidelabels) hprintfpxy(130, l.y, "%s", l.text);
    hsetreverse(0);
}

void screen2(int16_t x, int16_t y) {
    int16_t z = zoom, cells = GRID_SIZE / z;
    if (x > cells) x = cells;
    if (y > cells) y = cells;
    hsetreverse(0);
    hsolidbarpxy(0, 0, _CW->width - 1, _CW->height - 1, 0);
    for (int16_t i = GRID_X; i <= GRID_X + z * x; i += z) hvline(i, GRID_Y, z * y, 15);
    for (int16_t j = GRID_Y; j <= GRID_Y + z * y; j += z) hhline(GRID_X, j, z * x, 15);
    hprintfpxy(5, 40, "%s", "가로 위치 :"_jh);
    hprintfpxy(5, 60, "%s", "세로 위치 :"_jh);
    hprintfpxy(190, 40, "확대 : %2d배"_jh, z);
    // The keys beyond the arrows, in two lines in the strip above the grid.
    hprintfpxy(5, 4, "%s", "D/E 점  U/R 되돌리기/다시  H/V 뒤집기  N 반전  C 지움  +/- 확대  [/] 너비"_jh);
    hprintfpxy(5, 21, "%s", "Shift+화살표 밀기  I/J/K/M 보기 옮기기  Shift+I/J/K/M 8점씩  PgUp/PgDn 기준선"_jh);
    hsetreverse(0);
}

void massagewindow(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const char* string, int16_t op) {
    if (op == 1 || op == 2) {
        int16_t bottom = (op == 2) ? 2 * y2 - y1 : y2;
        hsolidbarpxy(x1, y1, x2, bottom, 0);
        hsolidbarpxy(x1 + 1, y1 + 1, x2 - 1, bottom - 1, 15);
        hsolidbarpxy(x1 + 10, y1 + 10, x2 - 10, bottom - 10, 0);
        if (op == 2) hhline(x1 + 1, y2, x2 - x1 - 1, 15);
    }
    hprintfpxy(x1 + 15, y1 + 15, "%s", string);
}

// The input modes beside the prompt's answer line, in the part of the
// window the 30 cells leave free. The modes carry over from one dialog to
// the next, so the line editor's hooks tell them when an edit starts and
// whenever one changes.
static int16_t modex, modey;

static void showhangulmode(int16_t mode) { hprintfpxy(modex, modey, "%s", mode ? "한"_jh : "영"_jh); }

static void showinsertmode(int16_t mode) {
    hprintfpxy(modex + 24, modey, "%s", mode ? "삽입"_jh : "수정"_jh);
}

int16_t promptline(char* text, int16_t len) { return promptlineat(text, len, 424, 160); }

int16_t promptlineat(char* text, int16_t len, int16_t x, int16_t y) {
    modex = x;
    modey = y;
    _hookhangulmodetoggle = showhangulmode;
    _hookinsertmodetoggle = showinsertmode;
    int16_t key = hgetln(text, len);
    _hookhangulmodetoggle = nullptr;
    _hookinsertmodetoggle = nullptr;
    return key;
}

// Any key closes a message, a jamo or the Hangul toggle too: the wait takes
// the key as it comes instead of composing it.
int16_t waitkey(void) {
    static uint8_t none[3] = {JAMO_NOINITIAL, JAMO_NOMEDIAL, JAMO_NOFINAL};
    return _hwaitkey(0, 0, none, "", 0);
}

void hbox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t color) {
    hhline(x1, y1, x2 - x1 + 1, color);
    hhline(x1, y2, x2 - x1 + 1, color);
    hvline(x1, y1, y2 - y1 + 1, color);
    hvline(x2, y1, y2 - y1 + 1, color);
}

void status(void) {
    hsetreverse(1);
    if (head == nullptr) {
        // No set: the labels alone, as the start screen has them.
        for (int16_t i = 0; i < 4; i++) hprintfpxy(10, mainlabels[i].y, "%s %-10s", mainlabels[i].text, "");
    } else {
        hprintfpxy(10, 30, "현재 번호 : %-10d"_jh, pnum);
        hprintfpxy(10, 60, "가로 크기 : %-10d"_jh, fontx);
        hprintfpxy(10, 85, "세로 크기 : %-10d"_jh, fonty);
        hprintfpxy(10, 105, "전체 갯수 : %-10d"_jh, total);
    }
    // Beside the size: the current glyph's advance and the rows above the
    // font's baseline, where it has one.
    char advance[8] = "", base[8] = "";
    NODE* g = head != nullptr && pnum >= 1 && pnum <= total ? walk(pnum) : nullptr;
    if (g != nullptr) snprintf(advance, sizeof advance, "%d", g->advance == NOADVANCE ? fontx : g->advance);
    if (g != nullptr && theset.descent != NOBASE) snprintf(base, sizeof base, "%d", fonty - theset.descent);
    hprintfpxy(186, 60, g != nullptr ? "너비 %-4s"_jh : "%9s", advance);
    hprintfpxy(186, 85, g != nullptr && base[0] ? "기준선 %-3s"_jh : "%10s", base);
    // A glyph from a font file shows its code: Unicode as U+, any other
    // charset's own code in hex and then its code point; and the character,
    // where the library draws it. The line stays blank for a set without.
    char code[28] = "";
    NODE* p = codereg[0] ? g : nullptr;
    if (p != nullptr && p->code >= 0) {
        int16_t unicode = strcmp(codereg, "ISO10646") == 0;
        int32_t cp = codereg[0] == '?' ? -1 : fontcode_unicode(codereg, codeenc, p->code);
        int n = unicode ? snprintf(code, sizeof code, "U+%04lX", (long)cp)
                        : snprintf(code, sizeof code, cp >= 0 ? "0x%04lX U+%04lX" : "0x%04lX", (long)p->code,
                                   (long)cp);
        uint16_t johab = cp > 0 && cp <= 0xFFFF ? johab::from_unicode((uint32_t)cp) : 0;
        if (johab && n + 4 < (int)sizeof code)
            code[n] = ' ', code[n + 1] = (char)(johab >> 8), code[n + 2] = (char)johab, code[n + 3] = 0;
        else if (cp > ' ' && cp < 0x7F && n + 3 < (int)sizeof code)
            code[n] = ' ', code[n + 1] = (char)cp, code[n + 2] = 0;
    }
    if (codereg[0])
        hprintfpxy(10, 122, "글자 코드 : %-19s"_jh, code);
    else
        hprintfpxy(10, 122, "%-22s", "");
    hsetreverse(0);
}
