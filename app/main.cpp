// Start-up and the command loop over the key states and the mouse.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands.h"
#include "dialog.h"
#include "fontfile.h"
#include "hangul.h"
#include "keyboard.h"
#include "libfonts.h"
#include "main.h"
#include "main_file.h"
#include "main_jamo.h"
#include "main_list.h"
#include "main_mouse.h"
#include "main_preview.h"
#include "main_recover.h"
#include "main_ring.h"
#include "main_title.h"
#include "main_undo.h"
#include "screen.h"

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
    dialogreset();
    lastfirst = 0x20;
    undo_reset();
    titlereset();
    recoveryreset();
    mousereset();
    screenreset();
    jamoreset();
    previewreset();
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
