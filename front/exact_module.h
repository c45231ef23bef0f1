// What the exact fit's module (glyphed-exact.so: the exact jamo fit and
// glpk) gives the editor binary, which loads it at the first exact fit, so
// that every other start maps neither glpk nor the libraries it needs.
#pragma once

#include "problem.h"

struct ExactModule {
    decltype(&jamofit::exact_pieces) exact_pieces;
};
