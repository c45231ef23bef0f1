// Johab field tables and the set selection of the standard 10/4/4 font.
#include "hanout.h"

// Field value -> jamo index; 0 is the fill code, 255 no valid code.
const uint8_t _commoncodeindex[3][32] = {
    // initial: fill 1, ㄱ..ㅎ at 2..20
    {255, 0,  1,  2,  3,  4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,
     15,  16, 17, 18, 19, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
    // medial: fill 2; values 8, 9, 16, 17, 24, 25 are gaps in the code
    {255, 255, 0,  1,  2,  3,  4,  5,  255, 255, 6,  7,  8,  9,  10,  11,
     255, 255, 12, 13, 14, 15, 16, 17, 255, 255, 18, 19, 20, 21, 255, 255},
    // final: fill 1; 18 is a gap
    {255, 0,  1,   2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,  14,
     15,  16, 255, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 255, 255},
};

const uint8_t (*_codeindex)[32] = _commoncodeindex;

// [block][has final][index]: block 0 picks the initial's set by medial,
// block 1 the medial's set by initial, block 2 the final's set by medial.
const uint8_t _fontindex10x4x4[3][2][22] = {
    {{1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 3, 3, 1, 2, 4, 4, 4, 2, 1, 3, 0},
     {6, 5, 5, 5, 5, 5, 5, 5, 5, 6, 8, 8, 8, 6, 7, 9, 9, 9, 7, 6, 9, 5}},
    {{1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 255, 255},
     {3, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 3, 3, 3, 255, 255}},
    {{3, 0, 2, 0, 2, 1, 2, 1, 2, 3, 0, 2, 1, 3, 3, 1, 2, 1, 3, 3, 1, 1},
     {3, 0, 2, 0, 2, 1, 2, 1, 2, 3, 0, 2, 1, 3, 3, 1, 2, 1, 3, 3, 1, 1}},
};
