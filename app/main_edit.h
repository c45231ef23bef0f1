// The edit room.
#pragma once

#include <cstdint>

void ImageEdit(void);
void Editkeycheck(void);
void Point(int16_t ax, int16_t ay, int16_t px, int16_t py, int16_t color, uint8_t* bitimage);
void Zoomin(int16_t x, int16_t y);
void keepeditroom(void);  // at an end inside the room: the preview into the glyph
