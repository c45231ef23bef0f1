// The fit's own view of a font, shared by the fast and the exact fit.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "jamofit.h"

namespace jamofit {

// The known syllables only, in code order.
struct Problem {
    std::vector<int> code;                  // per syllable: 0 .. 11171
    std::vector<std::array<int, 3>> piece;  // per syllable: its pieces
    std::vector<std::vector<int>> users;    // per piece: the syllables that use it
    std::vector<Cell> target;
    int n_pieces;
};

Problem problem(const Layout& l, const std::vector<Cell>& target, const std::vector<uint8_t>& known);

inline bool wants(const Problem& h, int s, int pixel) {
    return h.target[size_t(s)][size_t(pixel / 16)] >> (15 - pixel % 16) & 1;
}

// fit_exact where the build has it (with the bound's time), else false
// with the reason.
bool exact_pieces(const Layout& l, const std::vector<Cell>& target, const std::vector<uint8_t>& known,
                  Report* report, std::vector<Cell>* pieces, std::string* error);

// The vote: ink where every syllable using the piece has ink.
bool vote_of(const Problem& h, int g, const std::vector<uint8_t>& want);

}  // namespace jamofit
