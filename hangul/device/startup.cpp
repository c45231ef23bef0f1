// Library start-up and shut-down, and the (dormant) mouse guard.
#include "handev.h"
#include "hanout.h"  // the one edge upward: inithan registers the fonts

int16_t _bpsl = 0, _pxwidth = 0, _pyheight = 0, _hmaxcolor = 0;
int16_t _pxmax = 0, _pymax = 0;
int16_t _isega = 0;
int16_t _stdmode = 0;
int16_t _allowmodesetting = 1;
int16_t _errorcode = 0;
int16_t _atexitinstalled = 0;
void (*_hookclosehan)(int16_t after) = nullptr;
void (*_startwindowsp)(void) = nullptr;
void (*_modecolorsp)(void) = nullptr;

// The whole screen as a window record (start-up fills it) and the window
// that clips sprites.
window_t _fullscrwin = {};
window_t* _FW = &_fullscrwin;
window_t* _sprwinp = &_fullscrwin;

int16_t _xmag = 1;
int16_t _ymag = 1;

int16_t _mouhiddenlevel = -1;
int16_t _mouhidarea0[5] = {0, 0, 0, 0, 0};
int16_t _mouautohidden = 0;
int16_t _mouinhidarea = 0;
int16_t _moufrozenlevel = 0;
int16_t _moureentrancecnt = 0;
int16_t (*mou__checkinhidarea0p)(void) = nullptr;
int16_t (*mou__checkinhidareap)(void) = nullptr;
void (*mou__hidep)(void) = nullptr;
void (*mou__showp)(void) = nullptr;

// Bytes per scan line, width, height, largest colour; by mode - 1.
static const int16_t mode_table[4][4] = {
    {80, 640, 400, 1},
    {80, 640, 350, 15},
    {80, 640, 480, 15},
    {320, 320, 200, 255},
};

void inithan(int16_t (*init)(int16_t mode), int16_t mode, hanfont_t hanfont, engfont_t engfont) {
    init(mode);  // a failure shows later, as nothing selected
    registerhanfont(hanfont);
    registerengfont(engfont);
}

int16_t initstdhan(int16_t mode) {
    int16_t code = _detectgraph();
    _isega = code == 3 ? 1 : 0;
    bool ok;
    switch (mode) {
    case 0:
        ok = code == 3 || code == 7 || code == 9;
        mode = code == 3 ? 2 : code == 7 ? 1 : 3;
        break;
    case 1: ok = _detecthgc() != 0; break;
    case 2: ok = code == 3 || code == 9; break;
    case 3:
    case 4: ok = code == 9; break;
    default: ok = false; break;
    }
    if (!ok) return _errorcode = -11;

    _hanmode = mode;
    const int16_t* row = mode_table[mode - 1];
    _bpsl = row[0];
    _pxwidth = row[1];
    _pyheight = row[2];
    _hmaxcolor = row[3];
    _pxmax = int16_t(_pxwidth - 1);
    _pymax = int16_t(_pyheight - 1);

    _stdmode = 1;
    hrestorecrtmode = _restorecrtmode;
    hsetgraphmode = _setgraphmode;

    if (_allowmodesetting) {
        _setgraphmode();
    } else {
        // The program set the mode itself: only record where it draws.
        _setdisppage(mode);
        _isgraphmode = 1;
    }

    if (!_atexitinstalled) {
        dos_atexit(closehan);
        _atexitinstalled = 1;
    }

    if (_startwindowsp) _startwindowsp();
    return 0;
}

void closehan(void) {
    if (_hookclosehan) _hookclosehan(0);
    if (_allowmodesetting) hrestorecrtmode();
    if (_hookclosehan) _hookclosehan(1);
}

int16_t mou__entry(int16_t x, int16_t y, int16_t width, int16_t height) {
    _mouautohidden = 1;
    if (_isega) {
        // The EGA cursor cannot be tracked per area: guard the whole screen.
        x = 0;
        y = 0;
        width = _pxwidth;
        height = _pyheight;
    }
    if (_mouhidarea0[0]) ++_moureentrancecnt;
    _mouhidarea0[0] = 1;
    _mouhidarea0[1] = x;
    _mouhidarea0[2] = y;
    _mouhidarea0[3] = int16_t(x + width - 1);
    _mouhidarea0[4] = int16_t(y + height - 1);
    --_moufrozenlevel;
    if (!_mouinhidarea) {
        if (mou__checkinhidarea0p) _mouinhidarea = mou__checkinhidarea0p();
        if (_mouinhidarea && mou__hidep) mou__hidep();
    }
    if (_moufrozenlevel < 0) ++_moufrozenlevel;
    return 0;
}

int16_t mou__exit(void) {
    if (!_mouhidarea0[0]) ++_moureentrancecnt;
    _mouhidarea0[0] = 0;
    --_moufrozenlevel;
    if (_mouinhidarea) {
        if (mou__checkinhidareap) _mouinhidarea = mou__checkinhidareap();
        if (!_mouinhidarea && mou__showp) mou__showp();
    }
    if (_moufrozenlevel < 0) ++_moufrozenlevel;
    _mouautohidden = 0;
    return 0;
}
