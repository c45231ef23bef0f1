// The list view: pages of actual-size thumbnails and the highlight.
#pragma once

#include <cstdint>

extern int16_t page, cx, cy;  // the list view's page and the cursor's cell on it

void imagelist(void);
void imagewindow(int16_t op);
void imagegoto(int16_t n);  // the cursor on glyph n, which is kept in 1 to total
int16_t columns(void);
int16_t rows(void);
// Puts the cursor on glyph n, with cx, cy and page to match.
void setcursor(int16_t n);
void mainscreen(void);  // the main screen drawn whole: frame, list, cursor, status
