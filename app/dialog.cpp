// Dialogs: the time one takes (hook out, screen under it saved), the
// message window that waits for a key, the prompt with its input line and
// what an answer names, and the editor's own texts.
#include <cstdlib>
#include <cstring>

#include "dialog.h"
#include "fontfile.h"
#include "hangul.h"
#include "keyboard.h"
#include "main_list.h"
#include "screen.h"

const char* const msg_nofile = "그런 화일은 없습니다. "_jh;
const char* const msg_badfile = "올바른 글꼴 화일이 아닙니다. "_jh;
const char* const msg_nosave = "화일을 저장할 수 없습니다. "_jh;
const char* const msg_noread = "화일을 읽을 수 없습니다. "_jh;
const char* const msg_nomem = "메모리가 부족합니다. "_jh;
const char* const msg_noformat = "그런 형식으로는 내보낼 수 없습니다. "_jh;
const char* const msg_useexport = "다른 형식은 ALT_W 로 내보내야 합니다. "_jh;
const char* const msg_nomoreundo = "메모리가 모자라 더 되돌릴 수 없습니다. "_jh;

// Enough for the dialog area on every adapter, so that a dialog or a
// message opens whatever the heap has left: a set in memory can always be
// saved. Dialogs do not nest, so one is enough.
alignas(16) static uint8_t dialogreserve[8192];
static int16_t reserveused;

void dialogreset(void) { reserveused = 0; }

// 401 x 101 pixels need twice the block of half the area's height.
uint8_t* savedialog(void) {
    const area& m = MESSAGE_AREA;
    const area& d = DIALOG_AREA;
    unsigned long size = 2 * (unsigned long)himagesize(m.x1, m.y1, m.x2, m.y2);
    uint8_t* block = (uint8_t*)farmalloc(size);
    if (block == nullptr && !reserveused && size <= sizeof dialogreserve) {
        block = dialogreserve;
        reserveused = 1;
    }
    if (block != nullptr) hgetimage(d.x1, d.y1, d.x2, d.y2, block);
    return block;
}

void putdialog(uint8_t* block) {
    if (block == nullptr) {
        mainscreen();
        return;
    }
    hputimage(DIALOG_AREA.x1, DIALOG_AREA.y1, block);
    if (block == dialogreserve)
        reserveused = 0;
    else
        farfree(block);
}

DIALOG::DIALOG() : block(savedialog()), hooked(kbdinstalled) {
    if (hooked) setoldkbdint();
}

DIALOG::~DIALOG() {
    if (hooked) setnewkbdint();
    putdialog(block);
}

int16_t notice(const char* text) {
    DIALOG d;
    massagewindow(MESSAGE_AREA.x1, MESSAGE_AREA.y1, MESSAGE_AREA.x2, MESSAGE_AREA.y2, text, 1);
    hgotopxy(115 + 8 * (int16_t)strlen(text), 115);
    return waitkey();
}

int16_t askline(const char* prompt, char* text) {
    text[0] = 0;
    return askanswer(prompt, text);
}

int16_t askanswer(const char* prompt, char* text) {
    size_t given = strlen(text);
    memset(text + given, ' ', 30 - given);
    text[30] = 0;
    massagewindow(MESSAGE_AREA.x1, MESSAGE_AREA.y1, MESSAGE_AREA.x2, MESSAGE_AREA.y2, prompt, 2);
    hgotopxy(120, 160);
    int16_t key = promptline(text, 30);
    if (key == -22) {
        // No memory for the line editor's copy of the line, which only Esc
        // would put back; but Esc ends the dialog anyway.
        int16_t restore = _restoreline;
        _restoreline = 0;
        key = promptline(text, 30);
        _restoreline = restore;
    }
    // The field's blanks stay behind an answer whose first key did not
    // clear them (a Hangul toggle): a name ends where its text does.
    int16_t n = 30;
    while (n > 0 && text[n - 1] == ' ') n--;
    text[n] = 0;
    return key >= 0 && key != _key.cancel;
}

// A code as the status panel shows it (U+4E00, 0x41) or in decimal; -1
// for anything else.
static int32_t hexcode(const char* text) {
    char* end;
    long code = strtol(text, &end, 16);
    while (*end == ' ') end++;
    return end == text || *end != 0 || code < 0 || code > 0x7FFFFFFF ? -1 : (int32_t)code;
}

// A glyph number as Alt+G reads it: past the set, however many digits,
// means the last glyph, so it saturates instead of wrapping as the size
// dialog's answers do. 0 for anything but digits.
int16_t glyphnumber(const char* text) {
    while (*text == ' ') text++;
    int32_t value = 0;
    for (; *text >= '0' && *text <= '9'; text++)
        if ((value = value * 10 + (*text - '0')) > 32767) value = 32767;
    return *text ? 0 : int16_t(value);
}

int32_t askedcode(const char* text, const char* registry, const char* encoding, int16_t* number) {
    while (*text == ' ') text++;
    const uint8_t* p = (const uint8_t*)text;
    *number = -1;
    int16_t hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (p[0] >= '0' && p[0] <= '9' && !hex) {
        *number = glyphnumber(text);
        return -1;
    }
    if (hex) return hexcode(text + 2);
    int32_t cp = -1;
    if ((p[0] == 'U' || p[0] == 'u') && p[1] == '+')
        cp = hexcode(text + 2);
    else if (p[0] >= 0x80 && p[1] && !p[2])
        cp = (int32_t)johab::to_unicode((uint16_t)(p[0] << 8 | p[1]));  // a Hangul character typed
    else if (p[0] > ' ' && p[0] < 0x7F && !p[1])
        cp = p[0];
    // A font whose codes name no charset has no way from Unicode.
    if (cp <= 0 || registry[0] == '?') return -1;
    return fontcode_of(registry, encoding, cp);
}
