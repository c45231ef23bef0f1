// The Hangul library's device layer: its types, the twenty primitives and
// their connectors, device dispatch, screen geometry and mode, start-up and
// the mouse guard. Text output (hanout.h) and keyboard input (hanin.h)
// build on it; it needs neither.
#pragma once

#include <cstdint>

#include "pc.h"

// ---- Library types -----------------------------------------------------------

// The library's two-valued type, kept in 16 bits like every flag of the
// window record. (`bool`, `false` and `true` are taken by the language.)
typedef int16_t bool_t;
enum : int16_t { FALSE = 0, TRUE = 1 };

// Attribute functions work in place on a glyph bitmap; applied in this order.
typedef void (*attrfunc_t)(uint8_t* glyph);
struct attrfuncp_t {
    attrfunc_t bold, outline, threed, faint, shadow, under, frame, block, reverse;
};

// Set-selection tables of a Hangul font: three [2][22] arrays back to back.
typedef const uint8_t (*fontindex_t)[2][22];

struct haninfo_t {
    uint8_t initial;  // number of initial-consonant sets
    uint8_t medial;   // number of medial-vowel sets
    uint8_t final;    // number of final-consonant sets
    fontindex_t fontindex;
};

struct linkedin_hanfont_t {
    uint8_t* HAN1;
    uint8_t* HAN2;
    uint8_t* HAN3;
    fontindex_t fontindex;
};
typedef linkedin_hanfont_t* hanfont_t;

// Glyph arrays of the other font kinds: raw bytes, glyphs back to back.
typedef uint8_t* engfont_t;
typedef uint8_t* auxfont_t;
typedef uint8_t* egrfont_t;
typedef uint8_t* hgrfont_t;
typedef uint8_t* kssfont_t;

// ---- The twenty device primitives ---------------------------------------------
// One list, in the order linking and selecting treat them; everything per
// primitive (connectors, installers, selectors, not-linked stubs) is
// expanded from it. X(result, name, parameter types).
#define HAN_PRIMITIVES(X)                                                                     \
    X(void, hputfont8x16, (int16_t, int16_t, const uint8_t*, int16_t, int16_t))               \
    X(void, hputfont16x16, (int16_t, int16_t, const uint8_t*, int16_t, int16_t))              \
    X(void, hputORfont8x16, (int16_t, int16_t, const uint8_t*, int16_t, int16_t))             \
    X(void, hputORfont16x16, (int16_t, int16_t, const uint8_t*, int16_t, int16_t))            \
    X(void, hclrscr, (int16_t, int16_t, int16_t, int16_t, int16_t))                           \
    X(void, hscroll, (int16_t, int16_t, int16_t, int16_t, int16_t))                           \
    X(void, hbackscroll, (int16_t, int16_t, int16_t, int16_t, int16_t))                       \
    X(void, hgetimage, (int16_t, int16_t, int16_t, int16_t, uint8_t*))                        \
    X(void, hputimage, (int16_t, int16_t, int16_t, int16_t, uint8_t*))                        \
    X(int16_t, hgetpixel, (int16_t, int16_t))                                                 \
    X(void, hputpixel, (int16_t, int16_t, int16_t))                                           \
    X(void, hhline, (int16_t, int16_t, int16_t, int16_t))                                     \
    X(void, hvline, (int16_t, int16_t, int16_t, int16_t))                                     \
    X(void, hputsprite, (int16_t, int16_t, int16_t, int16_t, const uint8_t*, const uint8_t*)) \
    X(void, hsaveregs, (void))                                                                \
    X(void, hloadregs, (void))                                                                \
    X(void, hputfont8nx16m, (int16_t, int16_t, const uint8_t*, int16_t, int16_t))             \
    X(void, hputfont16nx16m, (int16_t, int16_t, const uint8_t*, int16_t, int16_t))            \
    X(void, hputORfont8nx16m, (int16_t, int16_t, const uint8_t*, int16_t, int16_t))           \
    X(void, hputORfont16nx16m, (int16_t, int16_t, const uint8_t*, int16_t, int16_t))

// The four devices, with the name each not-linked message gives.
// X(prefix, name in the message)
#define HAN_DEVICES(X) X(HGC, "HGC") X(EGA, "EGA") X(VGA, "VGA") X(HIC, "SVGA")

// The glyph connectors share one type; a window points at one of them.
typedef void (*hputfont_t)(int16_t x, int16_t y, const uint8_t* glyph, int16_t forecolor, int16_t backcolor);

// Current connectors (_hputpixel) and per-device ones (CN_HGC_hputpixel ...).
#define HAN_DECLARE_CN(dev, msg, ret, name, params) extern ret(*CN_##dev##_##name) params;
#define HAN_DECLARE_CONNECTORS(ret, name, params) \
    extern ret(*_##name) params;                  \
    HAN_DECLARE_CN(HGC, , ret, name, params)      \
    HAN_DECLARE_CN(EGA, , ret, name, params)      \
    HAN_DECLARE_CN(VGA, , ret, name, params)      \
    HAN_DECLARE_CN(HIC, , ret, name, params)      \
    void LINK_HGC_##name(void);                   \
    void SELECT_##name(int16_t device);
HAN_PRIMITIVES(HAN_DECLARE_CONNECTORS)

// ---- Device dispatch ----------------------------------------------------------------
typedef void (*linkfunc_t)(void);
typedef void (*selectfunc_t)(int16_t device);

extern linkfunc_t _stdhan_HGC_all_link[];  // LINK_HGC_all, then null
extern selectfunc_t _all_select[];         // SELECT_all, then null

void LINK_HGC_all(void);
void SELECT_all(int16_t device);
void linkhan(linkfunc_t* list);
void selecthan(selectfunc_t* list, int16_t device);
int16_t _autoselect(int16_t mode);

[[noreturn]] void NULL_connector(void);
[[noreturn]] void HGC_notlinked(void);
[[noreturn]] void EGA_notlinked(void);
[[noreturn]] void VGA_notlinked(void);
[[noreturn]] void HIC_notlinked(void);
[[noreturn]] void puterr(const char* message, int16_t code);

// ---- The window record -------------------------------------------------------------------------
struct window_t;
typedef int16_t (*hputchapxy_t)(uint8_t code1, uint8_t code2, int16_t x, int16_t y);
typedef int16_t (*eputchapxy_t)(uint8_t code, int16_t x, int16_t y);

struct window_t {
    int16_t left, top, right, bottom;  // absolute, inclusive
    int16_t width, height;
    int16_t charspace, linespace;
    int16_t apx, apy;  // active point, absolute
    int16_t forecolor, backcolor;
    hputchapxy_t hputchapxy;
    eputchapxy_t eputchapxy;
    hputfont_t* hputfont;  // address of a glyph connector
    hputfont_t* eputfont;
    void (*autoscroll)(void);
    hanfont_t HAN;
    uint8_t* HAN1;
    uint8_t* HAN2;
    uint8_t* HAN3;
    fontindex_t fontindex;
    engfont_t ENG;
    auxfont_t AUX;
    hgrfont_t HGR;
    egrfont_t EGR;
    kssfont_t KSS;
    bool_t isnormattr;
    bool_t lastattr;
    attrfuncp_t hanattr;
    attrfuncp_t engattr;
    int16_t tabsize;
    int16_t textjustify;
    uint8_t hputchbuf;
};

// The whole screen as a window, and the window that clips sprites.
extern window_t _fullscrwin;
extern window_t* _FW;
extern window_t* _sprwinp;

// ---- Screen geometry and mode --------------------------------------------------------------
extern int16_t _hanmode;  // 1 Hercules, 2 EGA, 3 VGA 16 colours, 4 VGA 256 colours
extern int16_t _bpsl, _pxwidth, _pyheight, _pxmax, _pymax, _hmaxcolor;
extern uint16_t _dispseg;
extern int16_t _page;
extern uint8_t _bank;
extern int16_t _crtmode;
extern uint16_t _lastSCW;
extern int16_t _isgraphmode;
extern int16_t _xmag, _ymag;  // enlargement of the magnified glyph primitives
extern void (*hsetgraphmode)(void);
extern void (*hrestorecrtmode)(void);

int16_t _detecthgc(void);
int16_t _detectgraph(void);
void _sethgcgraphmode(int16_t page, uint8_t fill);
void _setgraphmode(void);
// The page a graphics mode draws on (0 or 1; anything else is taken as 0)
// and its segment; the VGA modes have page 0 only, 256 colours bank 0.
void _setdisppage(int16_t mode);
void _restorecrtmode(void);

// ---- Start-up and shut-down ----------------------------------------------------------------
extern int16_t _isega, _stdmode, _allowmodesetting, _atexitinstalled;
extern int16_t _errorcode;  // last failure; never cleared on success

void inithan(int16_t (*init)(int16_t mode), int16_t mode, hanfont_t hanfont, engfont_t engfont);
int16_t initstdhan(int16_t mode);
void closehan(void);

// Mouse guard: dormant while _mouhiddenlevel is not 0 (the pointer hidden,
// or no driver started).
extern int16_t _mouhiddenlevel;
extern int16_t _mouhidarea0[5];  // active, left, top, right, bottom
extern int16_t _mouautohidden, _mouinhidarea, _moufrozenlevel, _moureentrancecnt;
extern int16_t (*mou__checkinhidarea0p)(void);
extern int16_t (*mou__checkinhidareap)(void);
extern void (*mou__hidep)(void);
extern void (*mou__showp)(void);
int16_t mou__entry(int16_t x, int16_t y, int16_t width, int16_t height);
int16_t mou__exit(void);
// What every drawing call does around its primitive.
inline void _mouguardentry(int16_t x, int16_t y, int16_t width, int16_t height) {
    if (_mouhiddenlevel == 0) mou__entry(x, y, width, height);
}
inline void _mouguardexit(void) {
    if (_mouhiddenlevel == 0) mou__exit();
}

// The guard around a glyph through the connector `put`: the enlarging ones
// cover their glyph times the enlargement.
inline void _mouguardglyph(hputfont_t* put, int16_t x, int16_t y, int16_t width) {
    bool big = put == &_hputfont8nx16m || put == &_hputfont16nx16m || put == &_hputORfont8nx16m ||
               put == &_hputORfont16nx16m;
    _mouguardentry(x, y, big ? int16_t(width * _xmag) : width, big ? int16_t(16 * _ymag) : 16);
}

// The mouse driver (int 33h). hmouseinit resets it and installs the guard's
// hooks: 1, or 0 with no driver; the pointer starts hidden. Show and hide
// nest as the driver's do, and _mouhiddenlevel follows them.
int16_t hmouseinit(void);
void hmousemotion(int16_t* dx, int16_t* dy);  // motion since the last call, in mickeys
void hmouseshow(void);
void hmousehide(void);
int16_t hmousepos(int16_t* x, int16_t* y);  // the buttons held: bit 0 left, 1 right
// Presses (releases) of a button since the last call, and where the last was.
int16_t hmousepress(int16_t button, int16_t* x, int16_t* y);
int16_t hmouserelease(int16_t button, int16_t* x, int16_t* y);
int16_t hmousewheel(void);  // notches since the last call, positive toward the user

// ---- Hooks: called only when set ---------------------------------------------------------
extern void (*_hookclosehan)(int16_t after);  // 0 before, 1 after the text mode returns
// Text output's part of start-up and of setting the graphics mode; set by
// text output, so that the device layer needs nothing above it.
extern void (*_startwindowsp)(void);  // the library windows over the new screen
extern void (*_modecolorsp)(void);    // the current window to 15 on 0

// ---- Starting again ---------------------------------------------------------------------
// Each layer puts its own globals back as the program found them, so the
// program can start again on a machine that was reset (whose far heap, which
// the font registry and the windows point into, is empty again). The start
// values are taken before main from a list of the layer's globals.
struct _startvalue_t {
    void* at;
    uint16_t size;
};
#define _STARTSIZE(g) +sizeof(g)
#define _STARTENTRY(g) {(void*)&(g), uint16_t(sizeof(g))},
#define _STARTCOUNT(list) int16_t(sizeof(list) / sizeof(list)[0])
// Copies each global's bytes into copy, one after another; returns TRUE.
bool_t _keepstart(const _startvalue_t* list, int16_t n, uint8_t* copy);
void _putstart(const _startvalue_t* list, int16_t n, const uint8_t* copy);
void resethandev(void);  // the device layer's globals as at start

// ---- Image blocks -------------------------------------------------------------------------------
// A block's header is 16-bit little-endian words: width and height (the
// library's), then the driver's bit phase and bytes per row.
inline int16_t _blockword(const uint8_t* p) { return int16_t(p[0] | p[1] << 8); }
inline void _setblockword(uint8_t* p, int16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(uint16_t(v) >> 8);
}
