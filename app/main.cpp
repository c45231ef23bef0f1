// Start-up, the command loop over the key states, and the commands.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "keyboard.h"
#include "libfonts.h"
#include "fontfile.h"
#include "main.h"
#include "screen.h"

uint8_t* buffer;
int16_t buffer_c;
SIZE buffer_size;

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

void mainscreen(void) {
    screen1();
    imagelist();
    if (head != nullptr) imagewindow(0);
    status();
}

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

void setcursor(int16_t n) {
    int16_t cols = columns(), per = cols * rows();
    pnum = n;
    page = (n - 1) / per;
    cy = ((n - 1) % per) / cols;
    cx = (n - 1) % cols;
}

int16_t newset(int16_t x, int16_t y, int16_t n) {
    SET kept;
    setaside(&kept);
    fontx = x;
    fonty = y;
    total = n;
    if (!makeallnode()) {
        putback(&kept);
        imagelist();
        if (head != nullptr) imagewindow(0);
        notice(msg_nomem);
        return 0;
    }
    discard(&kept);
    setblank();
    nocodes();
    setcursor(1);
    status();
    imagelist();
    imagewindow(0);
    return 1;
}

void keyalt_n(void) {
    int16_t x, y, n;
    if (!letgo()) return;
    int16_t ok;
    {
        DIALOG d;
        ok = newvalue(&x, &y, &n);
    }
    if (ok) newset(x, y, n);
}

static void cmd_up(void) {
    imagewindow(1);
    status();
}

static void cmd_down(void) {
    imagewindow(2);
    status();
}

static void cmd_left(void) {
    imagewindow(3);
    status();
}

static void cmd_right(void) {
    imagewindow(4);
    status();
}

static void cmd_edit(void) {
    ImageEdit();
    mainscreen();
}

static void cmd_insert(void) {
    if (total >= 32767) return;  // the count is 16-bit
    if (!addnode(head->image, pnum)) {
        notice(msg_nomem);
        return;
    }
    total++;
    undo_insert(pnum);
    imagelist();
    imagewindow(0);
    status();
}

static void cmd_erase(void) {
    if (total >= 2) {
        undo_erase(pnum);
        if (pnum > total) setcursor(total);
    }
    imagelist();
    imagewindow(0);
    status();
}

static void cmd_load(void) {
    if (!letgo()) return;
    switch (load()) {
    case LOAD_OK:
        setcursor(1);
        imagelist();
        imagewindow(0);
        status();
        if (loadleft > 0) {
            char text[64];
            snprintf(text, sizeof text, "%ld 글자는 불러오지 못했습니다. "_jh, (long)loadleft);
            notice(text);
        }
        break;
    case LOAD_MISSING: notice(msg_nofile); break;
    case LOAD_BAD: notice(msg_badfile); break;
    case LOAD_UNREADABLE: notice(msg_noread); break;
    case LOAD_NOMEM: notice(msg_nomem); break;
    }
}

static void cmd_copy(void) {
    // The old clipboard goes only once the new one is in hand.
    uint8_t* copy = newblock();
    if (copy == nullptr) {
        notice(msg_nomem);
        return;
    }
    hgetimage((fontx + 10) * cx + THUMB_X, (fonty + 10) * cy + THUMB_Y, -fontx, -fonty, copy);
    if (buffer_c == 1) farfree(buffer);
    buffer = copy;
    buffer_size.fontx = fontx;
    buffer_size.fonty = fonty;
    hsetreverse(1);
    hprintfpxy(10, 380, "복사된 번호 : %-10d"_jh, pnum);  // padded: a shorter number leaves no digits behind
    hsetreverse(0);
    buffer_c = 1;
}

void storeglyph(int16_t num, const uint8_t* bytes) {
    uint8_t* block = newblock();
    if (block == nullptr) {
        // No history is left to give up; the change goes in unrecorded.
        memcpy(walk(num)->image, bytes, blocksize(fontx, fonty));
        undo_forget();
        return;
    }
    memcpy(block, bytes, blocksize(fontx, fonty));
    undo_put(num, block);
}

static void cmd_paste(void) {
    if (buffer_c == 0 || buffer_size.fontx != fontx || buffer_size.fonty != fonty) return;
    storeglyph(pnum, buffer);
    imagelist();
    imagewindow(0);
}

// The set, the current glyph and its page as the step left them.
static void shown(int16_t changed) {
    if (!changed) return;
    imagelist();
    if (head != nullptr) imagewindow(0);
    status();
}

static void cmd_undo(void) { shown(undo_back()); }

static void cmd_redo(void) { shown(undo_again()); }

static void cmd_pageup(void) { imagegoto(pnum - columns() * rows()); }

static void cmd_pagedown(void) { imagegoto(pnum + columns() * rows()); }

static void cmd_home(void) { imagegoto(1); }

static void cmd_end(void) { imagegoto(total); }

// A code as the status panel shows it (U+4E00, 0x41) or in decimal; -1
// for anything else.
static int32_t hexcode(const char* text) {
    char* end;
    long code = strtol(text, &end, 16);
    while (*end == ' ') end++;
    return end == text || *end != 0 || code < 0 || code > 0x7FFFFFFF ? -1 : (int32_t)code;
}

// The first glyph with the code, 0 for none.
static int16_t glyphwithcode(int32_t code) {
    refer = head;
    for (int16_t i = 1; code >= 0 && i <= total; i++) {
        refer = refer->next;
        if (refer->code == code) return i;
    }
    return 0;
}

// A glyph number as Alt+G reads it: past the set, however many digits,
// means the last glyph, so it saturates instead of wrapping as the size
// dialog's answers do. 0 for anything but digits.
static int16_t glyphnumber(const char* text) {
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

// By code in a set whose glyphs have codes (a character, U+XXXX through the
// charset, 0x... the font's own), and always by number (a set of a coded
// font may have none left, and every glyph must stay reachable).
static void cmd_goto(void) {
    char text[31];
    int16_t coded = codereg[0] != 0 && codedglyphs() > 0;
    int16_t ok;
    {
        DIALOG d;
        ok = askline(coded ? "찾아갈 글자 코드는 ? "_jh : "찾아갈 글자 번호는 ? "_jh, text);
    }
    if (!ok || !text[0]) return;
    int16_t number = -1;
    int32_t code = coded ? askedcode(text, codereg, codeenc, &number) : -1;
    if (!coded) number = glyphnumber(text);
    int16_t n = number >= 0 ? number : glyphwithcode(code);
    if (n >= 1)
        imagegoto(n);
    else
        notice(number < 0 ? "그런 코드의 글자는 없습니다. "_jh : "그런 번호의 글자는 없습니다. "_jh);
}

struct command {
    uint8_t withalt;   // the key counts only with Alt held
    uint8_t key;       // scan code
    uint8_t clearalt;  // the command consumes Alt's press too
    uint8_t needset;   // nothing to do while no set exists
    void (*action)(void);
};

// clang-format off
static const command commands[] = {
    {1, SC_N,     1, 0, keyalt_n},
    {0, SC_UP,    0, 1, cmd_up},
    {0, SC_DOWN,  0, 1, cmd_down},
    {0, SC_LEFT,  0, 1, cmd_left},
    {0, SC_RIGHT, 0, 1, cmd_right},
    {0, SC_ENTER, 0, 1, cmd_edit},
    {1, SC_I,     0, 1, cmd_insert},  // Alt stays set: held Alt, one insert a tap of I
    {1, SC_E,     1, 1, cmd_erase},
    {1, SC_S,     1, 1, save},
    {1, SC_L,     1, 0, cmd_load},
    {1, SC_C,     1, 1, cmd_copy},
    {1, SC_V,     1, 1, cmd_paste},
    {1, SC_U,     0, 0, cmd_undo},   // Alt stays set here too: one step a tap of U
    {1, SC_R,     0, 0, cmd_redo},
    {0, SC_PGUP,  0, 1, cmd_pageup},
    {0, SC_PGDN,  0, 1, cmd_pagedown},
    {0, SC_HOME,  0, 1, cmd_home},
    {0, SC_END,   0, 1, cmd_end},
    {1, SC_G,     1, 1, cmd_goto},
    {1, SC_J,     1, 1, keyalt_j},
    {1, SC_W,     1, 1, exportset},
    {1, SC_P,     1, 1, keyalt_p},
};
// clang-format on

static int16_t quitting;  // Alt+X's label was clicked

// A click on a command's label runs the command, as its key does.
static void runlabel(uint8_t key) {
    if (key == SC_X) {
        quitting = 1;
        return;
    }
    for (const command& c : commands) {
        if (c.key != key || (!c.withalt && key != SC_ENTER)) continue;
        if (c.needset && head == nullptr) return;
        c.action();
        return;
    }
}

// The glyph whose cell on the page holds (x, y), its highlight's margin
// included; 0 for none.
static int16_t glyphat(int16_t x, int16_t y) {
    if (head == nullptr || !inside(x, y, LIST_AREA.x1, LIST_AREA.y1, LIST_AREA.x2, LIST_AREA.y2)) return 0;
    int16_t c = (x - (THUMB_X - 5)) / (fontx + 10), r = (y - (THUMB_Y - 5)) / (fonty + 10);
    if (x < THUMB_X - 5 || y < THUMB_Y - 5 || c >= columns() || r >= rows()) return 0;
    int32_t n = (int32_t)page * columns() * rows() + r * columns() + c + 1;
    return n <= total ? (int16_t)n : 0;
}

// The main screen's mouse: a click selects a glyph and a double click on
// it opens the edit room, a click on a label runs its command, the wheel
// turns pages.
static void mousecommands(void) {
    readmouse();
    if (mouse.wheel != 0 && head != nullptr) imagegoto(int16_t(pnum + mouse.wheel * columns() * rows()));
    if (mouse.pressed[0] == 0) return;
    int16_t x = mouse.pressx[0], y = mouse.pressy[0];
    if (int16_t n = glyphat(x, y)) {
        int16_t again = mouse.twice && n == pnum;
        imagegoto(n);
        if (again) cmd_edit();
    } else if (uint8_t key = labelat(x, y)) {
        runlabel(key);
    }
}

// The loop until Alt+X.
static void keycommands(void) {
    quitting = 0;
    while (!(_KS[SC_ALT] & _KS[SC_X]) && !quitting) {
        hsetreverse(1);
        // Blanks after it: a --heap above 9999999 bytes makes a longer line,
        // and a shorter one must cover it.
        hprintfpxy(270, 380, "남아 있는 메모리 : %7ld Byte   "_jh, (long)farcoreleft());
        hsetreverse(0);
        retitle();
        pc_idle();
        for (const command& c : commands) {
            if (!(c.withalt ? (_KS[SC_ALT] & _KS[c.key]) : _KS[c.key])) continue;
            _KS[c.key] = 0;
            if (c.clearalt) _KS[SC_ALT] = 0;
            if (c.needset && head == nullptr) continue;
            c.action();
        }
        mousecommands();
    }
}

void keycheck(void) {
    keycommands();
    // A changed set that no place can keep makes the first Alt+X go back.
    while (!quitkept()) {
        _KS[SC_X] = 0;
        keycommands();
    }
    eraseallnode();
    undo_forget();
    if (buffer_c == 1) farfree(buffer);
    buffer_c = 0;
}

// Everything a run starts from; a process may run the editor more than once.
static void resetstate(void) {
    theset = SET{};
    theset.descent = NOBASE;
    pnum = 1;
    page = cx = cy = 0;
    refer = nullptr;
    buffer = nullptr;
    buffer_c = 0;
    for (int i = 0; i < 128; i++) {
        _KS[i] = 0;
        _KE[i] = 0;
    }
    _KBHIT = 0;
    kbdinstalled = 0;
    reserveused = 0;
    lastfirst = 0x20;
    undo_reset();
    recoveryreset();
    mousereset();
}

static int16_t loadhan(int16_t slot, const char* path) { return loadhanfont(slot, path, &_hinfo10x4x4); }

// A font file that does not load as its kind (a glyph set saved under a
// font's name, say) would blank every label of that kind: the program's
// own copy is loaded instead. Returns the last load's result.
static int16_t loadfont(int16_t (*load)(int16_t, const char*), void (*release)(int16_t), const char* name) {
    int16_t r = load(1, name);
    const char* own;
    if (r != 0 && r != -22 && (own = dos_ownfile(name)) != nullptr) {
        release(1);  // a failed read leaves the slot taken
        r = load(1, own);
    }
    return r;
}

int pcmain(void) {
    // The machine may have run the program before: every layer starts from
    // its own start values, as from a freshly loaded program.
    resethandev();
    resethanout();
    resethanin();
    resetstate();
    // The hook goes in before the library, so every way out (fatal errors
    // included) must take it out again.
    dos_atexit(kbdexit);
    setnewkbdint();
    linkhan(_stdhan_HGC_all_link);
    inithan(initstdhan, 1, nullptr, nullptr);
    selecthan(_all_select, _autoselect(_hanmode));
    using libfonts::files;
    int16_t r[] = {loadfont(loadhan, releasehanfont, files[libfonts::HAN].name),
                   loadfont(loadhgrfont, releasehgrfont, files[libfonts::HGR].name),
                   loadfont(loadkssfont, releasekssfont, files[libfonts::KSS].name),
                   loadfont(loadengfont, releaseengfont, files[libfonts::ENG].name),
                   loadfont(loadegrfont, releaseegrfont, files[libfonts::EGR].name)};
    for (int16_t e : r)
        if (e == -22) {
            // Without its fonts the editor would show no text at all.
            closehan();
            static const char msg[] = "\r\nFatal error: Not enough memory for the fonts!\r\n";
            dos_write(2, msg, sizeof msg - 1);
            dos_exit(8);  // DOS's "insufficient memory"
        }
    _hangulmode = 0;
    hasmouse = hmouseinit();
    // After the library, so that it runs before the library closes.
    dos_atexit(keeprecovery);
    screen1();
    offerrecovery();
    keycheck();
    setoldkbdint();
    closehan();
    dos_exit(1);
}
