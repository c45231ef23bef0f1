// The main screen's commands.
#pragma once

#include <cstdint>

#include "main_ring.h"

extern uint8_t* buffer;   // the clipboard block
extern int16_t buffer_c;  // 1 while buffer holds a copied glyph
extern SIZE buffer_size;  // glyph size the clipboard was copied at

void keyalt_n(void);
void cmd_up(void);
void cmd_down(void);
void cmd_left(void);
void cmd_right(void);
void cmd_edit(void);
void cmd_insert(void);
void cmd_erase(void);
void cmd_load(void);
void cmd_copy(void);
void cmd_paste(void);
void cmd_undo(void);
void cmd_redo(void);
void cmd_pageup(void);
void cmd_pagedown(void);
void cmd_home(void);
void cmd_end(void);
void cmd_goto(void);
// Builds a blank set of n glyphs of x by y and shows it; the old set stays
// when memory runs out. 1 on success.
int16_t newset(int16_t x, int16_t y, int16_t n);
// Glyph num's bytes become a copy of `bytes`, as one undo step.
void storeglyph(int16_t num, const uint8_t* bytes);
