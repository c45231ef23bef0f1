// Text output: the library windows, drawing calls, fonts, composition,
// strings, attributes. Builds on the device layer.
#pragma once

#include <cstdint>

#include "handev.h"

// ---- Text windows -------------------------------------------------------------------------
extern window_t _defwin;
extern window_t* _CW;  // current window
extern int16_t _homepx, _homepy;

int16_t hsetwindowpxy(window_t* window, int16_t left, int16_t top, int16_t right, int16_t bottom,
                      int16_t forecolor, int16_t backcolor, const window_t* templ);
void hgotopxy(int16_t x, int16_t y);
void hnormattr(void);
void _calcwin(int16_t x, int16_t y, window_t* out, const window_t* window);

// Screen position of a coordinate: 0 or more is relative to the current
// window, a negative one is the absolute position -x (-y).
inline int16_t _abspx(int16_t x) { return x >= 0 ? int16_t(x + _CW->left) : int16_t(-x); }
inline int16_t _abspy(int16_t y) { return y >= 0 ? int16_t(y + _CW->top) : int16_t(-y); }

// ---- Image blocks -------------------------------------------------------------------------------
int16_t _calcrectpsize(int16_t x1, int16_t y1, int16_t* x2, int16_t* y2, int16_t* width, int16_t* height);
int32_t himagesize(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
int16_t hgetimage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* block);
int16_t hputimage(int16_t x, int16_t y, uint8_t* block);

// ---- Graphics calls ---------------------------------------------------------------------------
void hputpixel(int16_t x, int16_t y, int16_t color);
int16_t hgetpixel(int16_t x, int16_t y);
void hhline(int16_t x, int16_t y, int16_t length, int16_t color);
void hvline(int16_t x, int16_t y, int16_t length, int16_t color);
int16_t hsolidbarpxy(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t color);
int16_t hputsprite(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const uint8_t* image, const uint8_t* mask);

// ---- Hooks: called only when set ---------------------------------------------------------
extern void (*_hookputch)(window_t* window, uint8_t code, int16_t x, int16_t y);
extern int16_t (*_hooknocode)(uint8_t code1, uint8_t code2, uint8_t* glyph, int16_t width, int16_t height);
extern void (*_hookscroll)(window_t* bounds, window_t* window);

// ---- Font registry ----------------------------------------------------
extern const haninfo_t _hinfo10x4x4;  // layout of the standard HANKOP.FNT
extern int16_t _maxhanfont, _maxengfont, _maxhgrfont, _maxegrfont, _maxkssfont;
extern int16_t _checkfontsize;  // non-zero: a font file must have its exact size

// Load: 0, or -21 bad/occupied slot, -31 no file, -32 wrong size,
// -22 no memory, -33 read or close failed (also left in _errorcode).
int16_t loadhanfont(int16_t slot, const char* path, const haninfo_t* info);
int16_t loadengfont(int16_t slot, const char* path);
int16_t loadegrfont(int16_t slot, const char* path);
int16_t loadhgrfont(int16_t slot, const char* path);
int16_t loadkssfont(int16_t slot, const char* path);
// Change: 0, or -1 when the slot holds no font.
int16_t changehanfont(int16_t slot);
int16_t changeengfont(int16_t slot);
int16_t changeegrfont(int16_t slot);
int16_t changehgrfont(int16_t slot);
int16_t changekssfont(int16_t slot);
void releasehanfont(int16_t slot);
void releaseengfont(int16_t slot);
void releaseegrfont(int16_t slot);
void releasehgrfont(int16_t slot);
void releasekssfont(int16_t slot);
void registerhanfont(hanfont_t font);
void registerengfont(engfont_t glyphs);

// ---- Syllable composition ----------------------------------------------
extern const uint8_t _commoncodeindex[3][32];
extern const uint8_t (*_codeindex)[32];  // field value -> jamo index, 255 invalid
extern const uint8_t _fontindex10x4x4[3][2][22];
extern uint8_t _HGR1st, _HGR2nd;
// Writes the 16 x 16 glyph of hanja `number` into glyph.
extern void (*__hputhanja)(uint8_t* glyph, uint16_t number, int16_t size);

// ---- Character functions -----------------------------------------------
// Absolute position; 0 drawn, -1 no glyph.
int16_t _hputch16x16(uint8_t code1, uint8_t code2, int16_t x, int16_t y);
int16_t _eputch8x16(uint8_t code, int16_t x, int16_t y);
// Window convention (0 or more relative, negative absolute).
int16_t _eputchpxy(uint8_t code, int16_t x, int16_t y);
int16_t _hputchpxy(uint8_t code1, uint8_t code2, int16_t x, int16_t y);

// ---- Strings ------------------------------------------------------------
extern int16_t _islinefeednewline;  // non-zero: a line feed also returns to the left
extern int16_t _noctrlcode;         // non-zero: every byte below 0x80 is a glyph
void hputspxy(int16_t x, int16_t y, const char* text);
void hputsnpxy(int16_t x, int16_t y, uint16_t n, const char* text);
// Formats into 256 bytes (longer text is cut on a character boundary);
// returns the number of bytes drawn.
int16_t hprintfpxy(int16_t x, int16_t y, const char* format, ...);
void _hputsnpxy(window_t* bounds, int16_t x, int16_t y, uint16_t n, const char* text);
void _linefeed(window_t* bounds, window_t* window, int16_t* y);

// ---- Attributes -------------------------------------------------------
int16_t hsetreverse(int16_t mode);
int16_t isreverse(void);
void _makereverse8x16(uint8_t* glyph);
void _makereverse16x16(uint8_t* glyph);
void hsetenlarge(int16_t xmag, int16_t ymag);
// Applies the set functions of a table to a glyph, in slot order.
void _applyattr(const attrfuncp_t* attr, uint8_t* glyph);

// ---- Starting again -------------------------------------------------------
void resethanout(void);  // text output's globals and its font registry as at start
void _resetfontregistry(void);
