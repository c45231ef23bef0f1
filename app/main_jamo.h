// The font workshop's jamo side: the set as the library's Hangul font, Alt+J.
#pragma once

#include <cstdint>

#include "hangul.h"

// A set of the library's Hangul font layout: 382 pieces of 16 x 16.
int16_t isjamoset(void);
// The jamo set in memory as the library's Hangul font (jamofont, its
// pieces in the file's order, and setfont over them); 0 when memory ran
// out. freejamofont gives the memory back.
extern uint8_t* jamofont;
extern linkedin_hanfont_t setfont;
int16_t makejamofont(void);
void freejamofont(void);
void jamoreset(void);
// The current window's fonts, kept while the set's own are lent to it.
typedef struct {
    hanfont_t HAN;
    uint8_t *HAN1, *HAN2, *HAN3;
    fontindex_t fontindex;
    engfont_t ENG;
    egrfont_t EGR;
} FONTS;
void keepfonts(FONTS* f);
void putfonts(const FONTS* f);
// The modern syllables (0 for U+AC00) composed with a piece, in code
// order, into uses; their count.
int16_t jamouses(int16_t piece, int16_t* uses);
// Pixels of syllable s inked by two pieces or more, from jamofont, into 16
// rows (bit 15 leftmost); 1 when there is any.
int16_t jamooverlap(int16_t s, uint16_t* rows);
// Alt+J's screen with its first page, for piece (0-based) of the set in
// jamofont; keyalt_j then runs its keys.
void jamoview(int16_t piece);
void keyalt_j(void);
// Alt+W of a syllable font to HANKOP.FNT: the pieces fitted in the set's
// place for the export, with the fit shown; 0 when Esc there abandoned it
// or memory ran out (said).
// 1 with nothing done for any other export.
int16_t fitreport(const char* name);
extern const char* const msg_nojamo;
