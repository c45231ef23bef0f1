// SCREEN: the editor's fixed screen furniture and its message windows.
#pragma once

#include <cstdint>

// Screen areas, corners inclusive. The end-to-end tests read these lines.
struct area {
    int16_t x1, y1, x2, y2;
};
constexpr area LIST_AREA = {270, 30, 610, 370};      // the list view's page of thumbnails
constexpr area MESSAGE_AREA = {100, 100, 500, 150};  // a message window
constexpr area DIALOG_AREA = {100, 100, 500, 200};   // a prompt window with its input line
constexpr int16_t THUMB_X = 280, THUMB_Y = 40;       // the first thumbnail's top left corner
constexpr int16_t GRID_X = 310, GRID_Y = 40;         // the edit room's grid, its first lines
constexpr int16_t GRID_SIZE = 320;                   // its pixels across and down, at every zoom

void clearlist(void);  // the list area black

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
