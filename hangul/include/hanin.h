// Keyboard input: keys, automaton, key reader, line editor. Builds on
// text output.
#pragma once

#include <cstdint>

#include "hanout.h"

// ---- Hooks: called only when set ---------------------------------------------------------
extern void (*_hookhgetln)(int16_t* key);
extern void (*_hookmistyping)(void);
extern void (*_hookhangulmodetoggle)(int16_t mode);
extern void (*_hookinsertmodetoggle)(int16_t mode);
extern void (*_hookhwaitkey)(void);

// ---- BIOS keys, key queue, input modes -----------------------------------
// Key code: a character (1..255), a scan code times 256, or -1 for none.
// clang-format off
enum : int16_t {
    KEY_ENTER = 0x000D, KEY_ESC = 0x001B, KEY_BS = 0x0008, KEY_SPACE = 0x0020,
    KEY_CTRLT = 0x0014, KEY_CTRLY = 0x0019, KEY_LEFT = 0x4B00, KEY_RIGHT = 0x4D00,
    KEY_CTRLLEFT = 0x7300, KEY_CTRLRIGHT = 0x7400, KEY_HOME = 0x4700, KEY_END = 0x4F00,
    KEY_INS = 0x5200, KEY_DEL = 0x5300, KEY_F11 = 0x5700
};
// clang-format on

int16_t _bioskey(int16_t cmd);
int16_t keypressed(void);
int16_t getxch(void);
int16_t shiftstatus(int16_t mask);
int16_t checkhankey(int16_t key, int16_t shift);
void hclearkeybuf(void);
void _hgetch_pushkey(int16_t code, int16_t kind);
int16_t _hgetch_popkey(void);

extern int16_t _unbegotext;  // push-back key, 0 = none
extern uint8_t _keylast, _keyfirst;
extern int16_t _clearkeybuf;
extern int16_t _charkind;  // 0 key, 1 high byte, 2 low byte of a Hangul code

struct hankey_t {
    int16_t key;
    int16_t shift;
};
extern hankey_t _hankey[5];  // Hangul/Latin toggle keys; key 0 ends the table

extern int16_t _hangulmode;  // 1 Hangul, 0 Latin
extern int16_t _insertmode;  // 1 insert, 0 overwrite
// Negate the mode and tell its hook.
void _togglehangulmode(void);
void _toggleinsertmode(void);

// ---- Composition automaton ---------------------------------------------------
// Jamo codes: initial 0x80..0x93, medial 0xA0..0xB5, final 0xC0..0xDB;
// 0x80, 0xA0, 0xC0 = none. A syllable is three of them.
enum : uint8_t { JAMO_NOINITIAL = 0x80, JAMO_NOMEDIAL = 0xA0, JAMO_NOFINAL = 0xC0 };

extern const uint8_t _alpha2hantbl2[96];
extern const uint8_t _alpha2hantbl390[96];
extern const uint8_t _alpha2hantbl389[96];
extern const uint8_t* _alpha2hantbl;  // layout in use
extern const uint8_t* _index2code;    // 3 x 28 Johab field values
extern uint8_t _han[3];               // syllable in composition

extern int16_t _allowmistyping, _splitinitialdouble, _splitmedialcomplex, _splitfinaldouble,
    _splitfinalcomplex, _initial2final;

int16_t alpha2han(int16_t ch);
int16_t _isfixed(const uint8_t* s);
void _inithanindex(uint8_t* s);
void _consonant_automata(int16_t c, uint8_t* s, uint8_t* n);
void _vowel_automata(int16_t v, uint8_t* s, uint8_t* n);
void _final_automata(int16_t f, uint8_t* s, uint8_t* n);
int16_t _checkillegalfillcode(const uint8_t* s, const uint8_t* n);
void _accepthan(const uint8_t* s, const uint8_t* n);
void _backspace_automata(uint8_t* s);
void _combinehancode(char* buf, int16_t pos, const uint8_t* s);

// One composition step with jamo c on s (n receives a new syllable):
// HAN_REFUSED (s unchanged), HAN_INTO (c went into s) or HAN_NEW (s is
// finished, n holds the next syllable).
enum : int16_t { HAN_REFUSED = -1, HAN_INTO = 0, HAN_NEW = 1 };
int16_t _hanautomata(int16_t c, uint8_t* s, uint8_t* n);
// What that step would give, with nothing changed and no hook called.
int16_t _hanpeek(int16_t c, const uint8_t* s);

// ---- Key reader ---------------------------------------------------------------
typedef int16_t (*hwaitkey_t)(int16_t px, int16_t py, uint8_t* syllable, const char* text, int16_t pos);
typedef int16_t (*cursorattr_t)(int16_t mode);  // hsetreverse's protocol

extern int16_t _showcursor;
extern int16_t _cursordelaytime;  // one blink phase, in clock ticks
extern int16_t _cursorcolor;      // -1: the window's own
extern const char* _cursorbuf;
extern const char* _scrbufp;
extern hwaitkey_t _hwaitkey;
extern void (*hremovecursor)(void);
extern void (*hrestartcursor)(void);

int16_t hgetch(void);
char* _hgetch_keyinput_process(int16_t* key);
int16_t __hwaitkey(int16_t px, int16_t py, uint8_t* syllable, const char* text, int16_t pos);
void hsetcursorbuf(const char* p);
void hsetbufcursor(cursorattr_t charattr, cursorattr_t blankattr, int16_t color);
void _hremovecursor(void);
void _hrestartcursor(void);

// ---- Line editor -----------------------------------------------------------------
// Key bindings; 0 = the action has no key. (`key_t` is taken by the host.)
struct hkey_t {
    int16_t enter, cancel, leftchar, rightchar, leftword, rightword, linebegin, lineend, delleft, delchar,
        delword, delafter, delline;
};
extern hkey_t _key;

extern char* _str;
extern int16_t _curp, _max, _px0, _py0, _lastp, _lastkey;
extern int16_t _restoreline, _allowfirstdelline, _allowcanceldelline;
extern uint8_t _tailfillchar;

extern int16_t (*_strhins)(char* str, int16_t pos, int16_t max);
extern int16_t (*_streins)(char* str, int16_t pos, int16_t max);
extern int16_t (*_strhdel)(char* str, int16_t pos);

int16_t hgetln(char* str, int16_t len);
int16_t ishangul1st(const char* str, int16_t pos);
char* strins(char* str, int16_t pos, const char* ins);
char* strndel(char* str, int16_t pos, int16_t n);
int16_t strhdel(char* str, int16_t pos);
int16_t strhins(char* str, int16_t pos, int16_t max);
int16_t streins(char* str, int16_t pos, int16_t max);

int16_t _hangul_process(int16_t c, uint8_t* s, char* line, int16_t* pos, int16_t max);
int16_t _alphanum_process(int16_t c, uint8_t* s, char* line, int16_t* pos, int16_t max);
int16_t _backspace_process(uint8_t* s, char* line, int16_t* pos);
void _inshanspace(char* line, int16_t* pos, int16_t max);
void _fixinshancode(uint8_t* s, char* line, int16_t* pos, int16_t max);
void _fixhancode2(uint8_t* s, char* line, int16_t* pos, int16_t max);
void _fixhancode(uint8_t* s, char* line, int16_t* pos);
void _fixengcode(int16_t c, char* line, int16_t* pos, int16_t max);

// ---- Starting again -------------------------------------------------------
void resethanin(void);  // keyboard input's globals, key queue, automaton and cursor as at start
void _resetkeyqueue(void);
void _resetautomaton(void);
void _resetcursor(void);
