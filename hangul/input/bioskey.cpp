// BIOS keyboard access, the Hangul/Latin toggle keys, the key queue through
// which hgetch hands out a finished syllable byte by byte, and the two
// input modes.
#include "hanin.h"

int16_t _unbegotext = 0;

static struct { int16_t code, kind; } keyqueue[8];
uint8_t _keylast = 0;
uint8_t _keyfirst = 0;
int16_t _clearkeybuf = 0;
int16_t _charkind = 0;

// Shift+Space (either Shift: flag bits 0 and 1) and F11 alone.
hankey_t _hankey[5] = {{KEY_SPACE, 0x0003}, {KEY_F11, 0x0000}, {0, 0}, {0, 0}, {0, 0}};

int16_t _hangulmode = 1;
int16_t _insertmode = 1;
void (*_hookhangulmodetoggle)(int16_t mode) = nullptr;
void (*_hookinsertmodetoggle)(int16_t mode) = nullptr;

void _resetkeyqueue(void) {
    for (auto& k : keyqueue) k = {0, 0};
}

int16_t _bioskey(int16_t cmd) {
    REGS in{}, out{};
    in.h.ah = uint8_t(cmd);
    in.h.al = 0;
    int86(0x16, &in, &out);
    int16_t ax = int16_t(out.x.ax);
    switch (cmd) {
    case 1:
        if (out.x.flags & FLAG_ZERO) return 0;
        return ax == 0 ? -1 : ax;  // word 0 is the Ctrl+Break entry
    case 0: return ax == 0 ? -1 : ax;
    default: return ax;
    }
}

int16_t keypressed(void) { return _bioskey(1) != 0 || _unbegotext != 0; }

int16_t getxch(void) {
    int16_t k = _unbegotext;
    _unbegotext = 0;
    if (k != 0) return k;
    k = _bioskey(0);
    if (k == -1) return -1;
    return (k & 0xFF) ? int16_t(k & 0xFF) : k;
}

int16_t shiftstatus(int16_t mask) {
    int16_t w = _bioskey(2);
    if (mask == 0x00FF) return w;
    return (mask & w) != 0;
}

int16_t checkhankey(int16_t key, int16_t shift) {
    int16_t m = shift & 0x000F;  // Shifts, Ctrl and Alt only
    for (const hankey_t& e : _hankey) {
        if (e.key == 0) return 0;
        if (e.key == key && ((m == 0 && e.shift == 0) || (e.shift & m) != 0)) return 1;
    }
    return 0;
}

void hclearkeybuf(void) { _clearkeybuf = 1; }

void _hgetch_pushkey(int16_t code, int16_t kind) {
    keyqueue[_keylast].code = code;
    keyqueue[_keylast].kind = kind;
    _keylast = uint8_t((_keylast + 1) % 8);
}

int16_t _hgetch_popkey(void) {
    if (_keylast == _keyfirst) return -1;
    int16_t code = keyqueue[_keyfirst].code;
    _charkind = keyqueue[_keyfirst].kind;
    _keyfirst = uint8_t((_keyfirst + 1) % 8);
    return code;
}

void _togglehangulmode(void) {
    _hangulmode = !_hangulmode;
    if (_hookhangulmodetoggle) _hookhangulmodetoggle(_hangulmode);
}

void _toggleinsertmode(void) {
    _insertmode = !_insertmode;
    if (_hookinsertmodetoggle) _hookinsertmodetoggle(_insertmode);
}
