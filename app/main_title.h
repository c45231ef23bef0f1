// The set's file name, whether it changed since, and the window's title.
#pragma once

#include <cstdint>

int16_t changed(void);            // a set that differs from its file
void setblank(void);              // the set is a blank one Alt+N just made
int16_t stillblank(void);         // and nothing changed it since
void retitle(void);               // the title shows the set's name, with * while it is changed
void setclean(const char* name);  // the set is the file `name` now (saved or loaded)
void titlereset(void);
