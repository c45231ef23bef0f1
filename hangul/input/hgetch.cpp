// The Hangul key reader: waits with a blinking cursor, composes printable
// keys into `_han` shown in place, and hands a finished syllable out one
// byte per call through the key queue.
#include "hanin.h"

// Each wait draws the cursor cell by turns marked and plain until a key arrives, then redraws it
// plain and returns the key. hgetch passes that key to _hgetch_keyinput_process, which absorbs it
// into `_han` or leaves finished bytes in result and perhaps a key to pass on. These enter the
// queue in typed order, and later calls drain it before waiting again. The statics keep the place
// and attributes of the latest wait, which hremovecursor reuses.
int16_t _showcursor = 1;
int16_t _cursordelaytime = 6;
int16_t _cursorcolor = -1;
const char* _cursorbuf = nullptr;
const char* _scrbufp = nullptr;
hwaitkey_t _hwaitkey = __hwaitkey;
void (*hremovecursor)(void) = _hremovecursor;
void (*hrestartcursor)(void) = _hrestartcursor;
void (*_hookhwaitkey)(void) = nullptr;

// ---- Cursor state, rebuilt by each wait ---------------------------------------
static char cell[2] = {' ', ' '};
static int16_t fixedflag = 1;
static int16_t phase;
static int16_t savedchar, savedblank;
static int16_t restartflag;
static int16_t offx, offy;
static const uint8_t* cursorsyllable;
static cursorattr_t charattr = hsetreverse;
static cursorattr_t blankattr = hsetreverse;

static char result[3];

// One list drives the table, the size of the saved copy and the reset, so a cursor static left out
// of it would keep its value across _resetcursor.
#define CURSOR_STATE(X)                                                                       \
    X(cell) X(fixedflag) X(phase) X(savedchar) X(savedblank) X(restartflag) X(offx) X(offy) \
    X(cursorsyllable) X(charattr) X(blankattr) X(result)
static const _startvalue_t cursorstate[] = {CURSOR_STATE(_STARTENTRY)};
static uint8_t cursorstart[0 CURSOR_STATE(_STARTSIZE)];
[[maybe_unused]] static const bool_t cursorkept = _keepstart(cursorstate, _STARTCOUNT(cursorstate), cursorstart);

void _resetcursor(void) { _putstart(cursorstate, _STARTCOUNT(cursorstate), cursorstart); }

static void loadtext(const char* p) {
    if (!p || !p[0]) {
        cell[0] = cell[1] = ' ';
    } else {
        cell[0] = p[0];
        cell[1] = p[1];
    }
}

static void loadcell(void) {
    if (fixedflag)
        loadtext(_cursorbuf);
    else
        _combinehancode(cell, 0, cursorsyllable);
}

// Draws the cursor cell shown (1) or hidden (0); second also draws the byte
// after a single-byte cell, to wipe both halves of a syllable shown there.
static void drawcell(int16_t shown, int16_t second) {
    if (!_showcursor) return;
    window_t* w = _CW;
    phase = shown;
    int16_t fore = w->forecolor;
    // XOR: a cursor on text that is already reverse shows as normal
    if (cell[0] == ' ')
        blankattr(int16_t(savedblank ^ shown));
    else
        charattr(int16_t(savedchar ^ shown));
    if (shown && _cursorcolor != -1) w->forecolor = _cursorcolor;

    int16_t x, y;
    if (offx == 0 && offy == 0) {
        x = w->apx;
        y = w->apy;
    } else {
        x = int16_t(w->left + offx);
        y = int16_t(w->top + offy);
    }
    int16_t width = fixedflag ? w->charspace : int16_t(2 * w->charspace);
    // With charspace 8 and right 639, a syllable at x 632 would end at 647, so it moves to the
    // left edge of the next line.
    if (w->right < x + width - 1) {
        x = w->left;
        _linefeed(w, w, &y);
    }
    uint8_t c0 = uint8_t(cell[0]), c1 = uint8_t(cell[1]);
    if (c0 >= 0x80) {
        // A stored two-byte code is measured above as one cell, so it can pass that test and still
        // lack room for its second half. At the window's own position it wraps and takes that
        // position along; at an offset a blank is drawn instead.
        if (x + w->charspace > w->right) {
            if (offx == 0 && offy == 0) {
                w->apx = w->left;
                _linefeed(w, w, &w->apy);
                _hputchpxy(c0, c1, int16_t(-w->apx), int16_t(-w->apy));
            } else {
                _eputchpxy(' ', int16_t(-x), int16_t(-y));
            }
        } else {
            _hputchpxy(c0, c1, int16_t(-x), int16_t(-y));
        }
    } else {
        _eputchpxy(c0, int16_t(-x), int16_t(-y));
        if (second) _eputchpxy(c1, int16_t(-(x + w->charspace)), int16_t(-y));
    }
    w->forecolor = fore;
}

// One blink phase; the idle wait lets the machine sleep instead of spinning.
static void blinkwait(void) {
    long t0 = biosclock();
    for (;;) {
        if (_hookhwaitkey) {
            // The hook runs under the attributes saved when the wait began, so what it prints does
            // not pick up the cursor's reverse.
            charattr(savedchar);
            blankattr(savedblank);
            _hookhwaitkey();
            if (restartflag) {
                restartflag = 0;
                return;
            }
        }
        if (biosclock() - t0 >= _cursordelaytime) return;
        if (keypressed()) return;
        pc_idle_until(t0 + _cursordelaytime);  // nothing to do before the next blink
    }
}

int16_t __hwaitkey(int16_t px, int16_t py, uint8_t* syllable, const char* text, int16_t pos) {
    window_t* w = _CW;
    cursorsyllable = syllable;
    fixedflag = _isfixed(syllable);
    if (fixedflag) _cursorbuf = text ? text + pos : nullptr;
    offx = int16_t(w->charspace * pos + px);
    offy = py;
    charattr(-1);
    // The -1 query leaves the current mode in lastattr, which must be read before the second query
    // overwrites it. Callbacks given to hsetbufcursor have to answer -1 the same way.
    savedchar = w->lastattr;
    blankattr(-1);
    savedblank = w->lastattr;
    phase = 0;
    do {
        loadcell();
        drawcell(phase ? 0 : 1, 0);
        blinkwait();
    } while (!keypressed());
    loadcell();
    drawcell(0, 0);
    return getxch();
}

// Puts back the text at _scrbufp, or blanks without one; if the last wait showed a syllable in
// composition, both its cells are redrawn.
void _hremovecursor(void) {
    loadtext(_scrbufp);
    drawcell(0, fixedflag ? 0 : 1);
}

void _hrestartcursor(void) { restartflag = 1; }

void hsetcursorbuf(const char* p) { _cursorbuf = _scrbufp = p; }

void hsetbufcursor(cursorattr_t charcallback, cursorattr_t blankcallback, int16_t color) {
    if (charcallback) charattr = charcallback;
    if (blankcallback) blankattr = blankcallback;
    _cursorcolor = color;
}

// Packs `_han` into the result buffer and empties it.
static void finish(void) {
    // result must be empty on entry: _fixhancode then stores two bytes at 0 and a terminator at 2,
    // or nothing when `_han` holds no syllable.
    int16_t at = 0;
    _fixhancode(_han, result, &at);
}

// Sets the key to 0 once it is used up. Returns the finished bytes, an empty string, or null for a
// mode toggle with nothing in composition.
char* _hgetch_keyinput_process(int16_t* key) {
    result[0] = 0;
    if (checkhankey(*key, shiftstatus(0xFF))) {
        _togglehangulmode();
        *key = 0;
        if (_isfixed(_han)) return nullptr;
        finish();
        return result;
    }
    if (*key < 0x20 || *key >= 0x7F) {
        if (!_isfixed(_han)) {
            if (*key == _key.delleft) {
                _backspace_automata(_han);
                if (_isfixed(_han) && _showcursor) hremovecursor();
                *key = 0;
            } else {
                finish();
            }
        }
        return result;
    }
    uint8_t c = uint8_t(_hangulmode ? alpha2han(*key) : *key);
    if (c < 0x80) {
        finish();
        *key = c;
        return result;
    }
    uint8_t next[3];
    // finish comes before the copy because it packs and empties `_han`, which then takes over the
    // syllable begun in next.
    if (_hanautomata(c, _han, next) == HAN_NEW) {
        finish();
        _han[0] = next[0];
        _han[1] = next[1];
        _han[2] = next[2];
    }
    *key = 0;
    return result;
}

int16_t hgetch(void) {
    _cursorbuf = _scrbufp ? _scrbufp : "";
    if (_clearkeybuf) {
        _keylast = _keyfirst;
        _clearkeybuf = 0;
    }
    if (_keylast != _keyfirst) {
        if (_hookhwaitkey) _hookhwaitkey();
        return _hgetch_popkey();
    }
    for (;;) {
        int16_t key = _hwaitkey(0, 0, _han, _cursorbuf, 0);
        char* r = _hgetch_keyinput_process(&key);
        if (!r || (r[0] == 0 && key == 0)) continue;
        if (r[0]) {
            // Enter pressed during composition queues three entries: the syllable's bytes as kinds
            // 1 and 2, then the key as kind 0. This call returns the first, the next two calls the
            // others.
            _hgetch_pushkey(uint8_t(r[0]), 1);
            _hgetch_pushkey(uint8_t(r[1]), 2);
        }
        if (key != 0) _hgetch_pushkey(key, 0);
        hremovecursor();
        return _hgetch_popkey();
    }
}
