// The library's five font files: headerless glyph arrays of a fixed size,
// known by their DOS names. One table for the library that loads them, the
// stand-in that keeps the program's own copies, the formats and the tools
// that make them.
#pragma once

#include <cstdint>

namespace libfonts {

struct File {
    const char* name;
    int width, height, count;  // glyph size and glyphs in the file
    constexpr long bytes() const { return long((width + 7) / 8) * height * count; }
};

// HANKOP.FNT's jamo sets: initials, medials, finals (19, 21 and 27 glyphs a set).
inline constexpr int han_initial_sets = 10, han_medial_sets = 4, han_final_sets = 4;

enum : int { HAN, HGR, KSS, ENG, EGR };
inline constexpr File files[5] = {
    {"HANKOP.FNT", 16, 16, han_initial_sets * 19 + han_medial_sets * 21 + han_final_sets * 27},
    {"HGRKOP.FNT", 16, 16, 128},
    {"KSSKOP.FNT", 16, 16, 1128},
    {"ENGKOP.FNT", 8, 16, 128},
    {"EGRKOP.FNT", 8, 16, 128},
};

}  // namespace libfonts
