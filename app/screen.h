// SCREEN: the editor's fixed screen furniture and its message windows.
#pragma once

#include <cstdint>

void screen1(void);
void screen2(int16_t x, int16_t y);
void massagewindow(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const char* string, int16_t op);
void hbox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t color);
void status(void);
