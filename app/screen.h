// SCREEN: the editor's fixed screen furniture and its message windows.
#pragma once

#include <cstdint>

#include "areas.h"

void screen1(void);
// The key of the command whose label on the main screen is at (x, y), 0 none.
uint8_t labelat(int16_t x, int16_t y);
void screen2(int16_t x, int16_t y);
void massagewindow(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const char* string, int16_t op);
// The prompt window's line edit, with the input modes shown beside it.
int16_t promptline(char* text, int16_t len);
// The same with the modes shown from (x, y).
int16_t promptlineat(char* text, int16_t len, int16_t x, int16_t y);
// Waits for any key with the cursor at the active point.
int16_t waitkey(void);
void hbox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t color);
void status(void);
void screenreset(void);  // the zoom a run starts at
extern int16_t zoom;  // pixels an edit room's grid cell takes, its line included (10 at start)
