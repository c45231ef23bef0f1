// SCREEN: the editor's fixed screen furniture and its message windows.
#pragma once

#include <cstdint>

void screen1(void);
void screen2(int16_t x, int16_t y);
void massagewindow(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const char* string, int16_t op);
// The prompt window's line edit, with the input modes shown beside it.
int16_t promptline(char* text, int16_t len);
// Waits for any key with the cursor at the active point.
void waitkey(void);
void hbox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t color);
void status(void);
