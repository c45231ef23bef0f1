// The screen's fixed places, which every floor of the editor draws at.
#pragma once

#include <cstdint>

#include "hangul.h"

// Screen areas, corners inclusive.
struct area {
    int16_t x1, y1, x2, y2;
};
constexpr area LIST_AREA = {270, 30, 610, 370};      // the list view's page of thumbnails
constexpr area MESSAGE_AREA = {100, 100, 500, 150};  // a message window
constexpr area DIALOG_AREA = {100, 100, 500, 200};   // a prompt window with its input line
constexpr int16_t THUMB_X = 280, THUMB_Y = 40;       // the first thumbnail's top left corner
constexpr int16_t GRID_X = 310, GRID_Y = 40;         // the edit room's grid, its first lines
constexpr int16_t GRID_SIZE = 320;                   // its pixels across and down, at every zoom

// The list area black: the list view's background, and where a new set
// takes its blank glyph from.
inline void clearlist(void) { hsolidbarpxy(LIST_AREA.x1, LIST_AREA.y1, LIST_AREA.x2, LIST_AREA.y2, 0); }
