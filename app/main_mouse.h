// The mouse as the editor reads it.
#pragma once

#include <cstdint>

// Read once a pass by readmouse.
typedef struct {
    int16_t x, y, buttons;         // where it is, the buttons held (bit 0 left, 1 right)
    int16_t pressed[2];            // presses of the left, right button since the last pass
    int16_t pressx[2], pressy[2];  // where the last of them was
    int16_t twice;                 // the left press was the second of a double click
    int16_t wheel;                 // notches since the last pass, toward the user positive
    int16_t moved;                 // it moved since the last pass
    int16_t used;                  // moved or pressed once: the pointer is shown
} MOUSE;
extern MOUSE mouse;
extern int16_t hasmouse;  // a mouse driver answered at start-up
void readmouse(void);
void mousereset(void);
int16_t inside(int16_t x, int16_t y, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
