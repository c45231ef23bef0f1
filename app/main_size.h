// The size dialog of Alt+N.
#pragma once

#include <cstdint>

// 1 when all three answers were accepted,
// 0 when Esc abandoned it; the answers go to *x, *y, *n.
int16_t newvalue(int16_t* x, int16_t* y, int16_t* n);
int16_t answer(const char* text);  // low 16 bits of the number, read as atol reads it
