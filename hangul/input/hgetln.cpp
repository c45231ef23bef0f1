// The line editor: edits a line of Hangul and Latin text in place, always
// by whole characters, composing Hangul into a two-cell slot at the cursor.
#include <cstring>

#include "hanin.h"

hkey_t _key = {KEY_ENTER, KEY_ESC, KEY_LEFT,  KEY_RIGHT, KEY_CTRLLEFT, KEY_CTRLRIGHT, KEY_HOME, KEY_END,
               KEY_BS,    KEY_DEL, KEY_CTRLT, 0,         KEY_CTRLY};

char* _str = nullptr;
int16_t _curp, _max, _px0, _py0, _lastp, _lastkey;
int16_t _restoreline = 1;
int16_t _allowfirstdelline = 1;
int16_t _allowcanceldelline = 1;
uint8_t _tailfillchar = 0;
void (*_hookhgetln)(int16_t* key) = nullptr;
int16_t (*_strhins)(char* str, int16_t pos, int16_t max) = strhins;
int16_t (*_streins)(char* str, int16_t pos, int16_t max) = streins;
int16_t (*_strhdel)(char* str, int16_t pos) = strhdel;

static int16_t length(const char* s) { return int16_t(strlen(s)); }

static bool lead(char c) { return uint8_t(c) >= 0x80; }

// ---- String steps -------------------------------------------------------------

int16_t ishangul1st(const char* str, int16_t pos) {
    if (pos < 0 || pos > length(str) - 2 || !lead(str[pos])) return 0;
    int16_t i = 0;
    while (i < pos) i = int16_t(i + (lead(str[i]) ? 2 : 1));
    return i == pos;
}

char* strins(char* str, int16_t pos, const char* ins) {
    size_t n = strlen(ins), tail = strlen(str + pos);
    memmove(str + pos + n, str + pos, tail + 1);
    memcpy(str + pos, ins, n);
    return str + pos + n + tail;
}

char* strndel(char* str, int16_t pos, int16_t n) {
    if (n <= 0) return str + pos;
    int16_t t = length(str + pos);
    if (n > t) return str + pos + t;
    if (t - n > 0) memmove(str + pos, str + pos + n, size_t(t - n));
    memset(str + pos + t - n, _tailfillchar, size_t(n));
    return _tailfillchar ? str + pos + t : str + pos + t - n;
}

int16_t strhdel(char* str, int16_t pos) {
    int16_t two = ishangul1st(str, pos);
    strndel(str, pos, two ? 2 : 1);
    return two;
}

// Opens k blank cells at pos in a line of at most max bytes, first cutting
// the end to max - k bytes, or one byte more when the cut would split a
// two-byte code. 1 when a two-byte code was cut off.
static int16_t insblanks(char* str, int16_t pos, int16_t max, int16_t k) {
    int16_t cut = 0;
    if (length(str) > max - k) {
        if (ishangul1st(str, int16_t(max - k - 1))) {
            str[max - k - 1] = 0;
            cut = 1;
        } else {
            str[max - k] = 0;
        }
    }
    strins(str, pos, k == 2 ? "  " : " ");
    return cut;
}

int16_t strhins(char* str, int16_t pos, int16_t max) { return insblanks(str, pos, max, 2); }

int16_t streins(char* str, int16_t pos, int16_t max) { return insblanks(str, pos, max, 1); }

// ---- Composition into the line ------------------------------------------------------

// A syllable or character stored at the end lengthens the string.
static void extendend(char* line, int16_t i, int16_t cells) {
    if (line[i] == 0 || (cells == 2 && line[i + 1] == 0)) line[i + cells] = 0;
}

void _inshanspace(char* line, int16_t* pos, int16_t max) {
    int16_t i = *pos;
    if (_insertmode) {
        _strhins(line, i, max);
        return;
    }
    if (line[i] == 0 || line[i + 1] == 0)
        line[i + 2] = 0;
    else if (ishangul1st(line, int16_t(i + 1)))
        line[i + 2] = ' ';
    line[i] = ' ';
    line[i + 1] = ' ';
}

void _fixinshancode(uint8_t* s, char* line, int16_t* pos, int16_t max) {
    if (_isfixed(s)) return;
    int16_t i = *pos;
    if (_insertmode) {
        _strhins(line, i, max);
    } else if (line[i] == 0 || line[i + 1] == 0) {
        line[i + 2] = 0;
    } else {
        // keep whole the codes around the next slot at i + 2
        if (ishangul1st(line, int16_t(i + 1))) line[i + 2] = ' ';
        if (ishangul1st(line, int16_t(i + 3))) line[i + 3] = line[i + 4] = ' ';
    }
    _combinehancode(line, i, s);
    _inithanindex(s);
    if (i < max - 2) *pos = int16_t(*pos + 2);
}

void _fixhancode(uint8_t* s, char* line, int16_t* pos) {
    if (_isfixed(s)) return;
    extendend(line, *pos, 2);
    _combinehancode(line, *pos, s);
    _inithanindex(s);
}

void _fixhancode2(uint8_t* s, char* line, int16_t* pos, int16_t max) {
    if (_isfixed(s)) return;
    int16_t i = *pos;
    _fixhancode(s, line, pos);
    if (i < max - 2) *pos = int16_t(*pos + 2);
}

void _fixengcode(int16_t c, char* line, int16_t* pos, int16_t max) {
    int16_t i = *pos;
    if (_insertmode)
        _streins(line, i, max);
    else if (line[i] == 0)
        line[i + 1] = 0;
    else if (ishangul1st(line, i))
        line[i + 1] = ' ';
    line[i] = char(c);
    if (i < max - 1) *pos = int16_t(*pos + 1);
}

int16_t _hangul_process(int16_t c, uint8_t* s, char* line, int16_t* pos, int16_t max) {
    int16_t changed = 0;
    if (_isfixed(s) && (_allowmistyping || (c >= 0x80 && c <= 0x9F))) {
        if (*pos >= max - 1) return 0;  // no two cells left
        _inshanspace(line, pos, max);
        changed = 1;
    } else if (!_isfixed(s) && *pos + 2 == max - 1 && _hanpeek(c, s) == HAN_NEW) {
        // The next syllable would start in the last cell, where it has no
        // room: refuse the key as a jamo typed there is refused.
        return 0;
    }
    uint8_t next[3];
    if (_hanautomata(c, s, next) != HAN_NEW) return changed;
    _fixinshancode(s, line, pos, max);
    if (*pos < max - 1) {
        s[0] = next[0];
        s[1] = next[1];
        s[2] = next[2];
    }
    return 1;
}

int16_t _alphanum_process(int16_t c, uint8_t* s, char* line, int16_t* pos, int16_t max) {
    _fixhancode2(s, line, pos, max);
    _fixengcode(c, line, pos, max);
    return 1;
}

int16_t _backspace_process(uint8_t* s, char* line, int16_t* pos) {
    _backspace_automata(s);
    if (!_isfixed(s)) return 0;
    _strhdel(line, *pos);
    _strhdel(line, *pos);
    return 1;
}

// ---- Cursor moves -----------------------------------------------------------------------

static void moveleft(void) {
    if (_curp > 0) _curp = int16_t(_curp - (ishangul1st(_str, int16_t(_curp - 2)) ? 2 : 1));
}

static bool moveright(void) {
    int16_t was = _curp;
    if (_str[_curp]) {
        if (ishangul1st(_str, _curp)) {
            if (_curp < _max - 2) _curp = int16_t(_curp + 2);
        } else if (_curp < _max - 1) {
            _curp = int16_t(_curp + 1);
        }
    }
    return _curp > was;
}

// A binding of 0 belongs to no key.
static bool is(int16_t key, int16_t binding) { return binding != 0 && key == binding; }

static void clearfrom(char* s) { memset(s, 0, strlen(s)); }

// ---- Keys ---------------------------------------------------------------------------------

static int16_t editkey(int16_t* keyp) {
    int16_t key = *keyp;
    int16_t composing = !_isfixed(_han);
    if (!is(key, _key.delleft)) _fixhancode(_han, _str, &_curp);

    if (is(key, _key.cancel) || is(key, _key.delline)) {
        if (_allowcanceldelline || is(key, _key.delline)) {
            _curp = 0;
            clearfrom(_str);
        }
        return 1;
    }
    if (is(key, _key.enter)) return 0;
    if (is(key, _key.delleft)) {
        if (composing) return _backspace_process(_han, _str, &_curp);
        if (_curp == 0) return 0;
        moveleft();
        _strhdel(_str, _curp);
        return 1;
    }
    if (is(key, _key.delword)) {
        while (_str[_curp] && _str[_curp] != ' ') _strhdel(_str, _curp);
        while (_str[_curp] == ' ') _strhdel(_str, _curp);
        return 1;
    }
    if (is(key, _key.delafter)) {
        clearfrom(_str + _curp);
        return 1;
    }
    if (is(key, _key.leftchar)) {
        moveleft();
        return 0;
    }
    if (is(key, _key.rightchar)) {
        moveright();
        return 0;
    }
    if (is(key, _key.leftword)) {
        // both loops stop at the start: there is no byte before it
        while (_curp > 0 && _str[_curp - 1] == ' ') moveleft();
        while (_curp > 0 && _str[_curp - 1] != ' ') moveleft();
        return 0;
    }
    if (is(key, _key.rightword)) {
        while (_str[_curp] != ' ' && moveright()) {}
        while (_str[_curp] == ' ' && moveright()) {}
        return 0;
    }
    if (is(key, _key.linebegin)) {
        _curp = 0;
        return 0;
    }
    if (is(key, _key.lineend)) {
        _curp = length(_str);
        if (_curp >= _max) _curp = int16_t(ishangul1st(_str, int16_t(_max - 2)) ? _max - 2 : _max - 1);
        return 0;
    }
    if (is(key, _key.delchar)) {
        _strhdel(_str, _curp);
        return 1;
    }
    if (composing) moveright();
    if (_hookhgetln) _hookhgetln(keyp);
    return 1;
}

static int16_t handlekey(int16_t* keyp) {
    int16_t key = *keyp;
    if (checkhankey(key, shiftstatus(0xFF))) {
        _fixhancode2(_han, _str, &_curp, _max);
        _togglehangulmode();
        return 0;
    }
    if (key == KEY_INS) {
        _fixhancode2(_han, _str, &_curp, _max);
        _toggleinsertmode();
        return 0;
    }
    if (key >= 0x20 && key <= 0x7E) {
        uint8_t c = uint8_t(_hangulmode ? alpha2han(key) : key);
        if (c >= 0x80) return _hangul_process(c, _han, _str, &_curp, _max);
        return _alphanum_process(c, _han, _str, &_curp, _max);
    }
    return editkey(keyp);
}

// Draws spaces over the cells from `from` up to `to`, left over from a longer line.
static void clearcells(int16_t from, int16_t to) {
    while (to > from) {
        --to;
        hputspxy(int16_t(_px0 + _CW->charspace * to), _py0, " ");
    }
}

// The line's place and room in the current window, and the text cut to
// it; 0, or -21 when the window leaves no room for it.
static int16_t placeline(window_t* w, char* str, int16_t len) {
    _px0 = int16_t(w->apx - w->left);
    _py0 = int16_t(w->apy - w->top);
    _curp = 0;
    _str = str;
    int16_t cells = w->charspace > 0 ? int16_t((w->width - _px0) / w->charspace) : 0;
    // The length is compared unsigned, so a negative one asks for no limit
    // but the window's. A line that starts past the right edge has no cell.
    _max = uint16_t(cells) <= uint16_t(len) ? cells : len;
    if (_max <= 0 || len == 0 || _FW->charspace <= 0 || _max > _pxmax / _FW->charspace + 1) return -21;
    // Keep the line within _max and never end it on half a code.
    str[_max] = 0;
    for (int16_t i = 0, n = length(str); i < n; i = int16_t(i + (lead(str[i]) ? 2 : 1)))
        if (lead(str[i]) && i + 1 >= n) str[i] = 0;
    return 0;
}

// Keys until Enter or Esc, each drawn as it changes the line; that key.
static int16_t editline(window_t* w, char* str) {
    int16_t key;
    bool first = true;
    for (;;) {
        _lastp = _curp;
        // the cells to clear if the line gets shorter: a syllable in
        // composition covers two cells, also past the end of the text
        int16_t old = length(str);
        if (!_isfixed(_han) && _curp + 2 > old) old = int16_t(_curp + 2);
        key = _hwaitkey(_px0, _py0, _han, str, _curp);
        _lastkey = key;
        // the erased text leaves the screen also when the key itself is
        // refused
        bool erased = false;
        if (first) {
            first = false;
            if (_allowfirstdelline && key >= 0x20 && key <= 0x7E && !checkhankey(key, shiftstatus(0xFF))) {
                clearfrom(str);
                _curp = _lastp = 0;
                erased = true;
            }
        }
        int16_t changed = int16_t(handlekey(&key) || erased);
        if (_curp < _lastp) _lastp = _curp;
        if (changed) {
            hputspxy(int16_t(_px0 + w->charspace * _lastp), _py0, str + _lastp);
            clearcells(length(str), old);
        }
        if (is(key, _key.enter) || is(key, _key.cancel)) return key;
    }
}

int16_t hgetln(char* str, int16_t len) {
    _strhins = strhins;
    _streins = streins;
    _strhdel = strhdel;
    window_t* w = _CW;
    // Every way out gives the caller back its fill byte and justification
    // and frees the saved copy.
    struct Restore {
        window_t* w;
        int16_t justify;
        uint8_t fill;
        char* saved;
        ~Restore() {
            w->textjustify = justify;
            _tailfillchar = fill;
            if (saved) farfree(saved);
        }
    } restore{w, w->textjustify, _tailfillchar, nullptr};
    _tailfillchar = 0;

    if (_restoreline) {
        restore.saved = static_cast<char*>(farmalloc(strlen(str) + 1));
        if (!restore.saved) {
            _errorcode = -22;
            return -22;
        }
        strcpy(restore.saved, str);
    }

    w->textjustify = 0;
    if (placeline(w, str, len) != 0) {
        _errorcode = -21;
        return -21;
    }
    // A syllable left over from hgetch has no slot in this line.
    _inithanindex(_han);

    hputspxy(_px0, _py0, str);
    if (_hookhangulmodetoggle) _hookhangulmodetoggle(_hangulmode);
    if (_hookinsertmodetoggle) _hookinsertmodetoggle(_insertmode);
    if (_hookhgetln) _hookhgetln(nullptr);

    int16_t key = editline(w, str);
    if (restore.saved && is(key, _key.cancel)) {
        // cleared first: a half code the caller's text ends in draws nothing
        clearcells(0, length(str));
        strcpy(str, restore.saved);
        hputspxy(_px0, _py0, str);
    }
    return key;
}
