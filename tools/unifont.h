// GNU Unifont's .hex source read into memory: the font generator, the font
// check and the font tests all take their reference glyphs from here.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace unifont {

// 16 rows of up to 16 pixels, bit 15 leftmost; an 8-wide glyph sits in the
// high byte.
struct Glyph {
    int width = 0;  // 0: Unifont has none
    uint16_t rows[16] = {};
};

// Plane 0 by code point; empty when the file cannot be read.
inline std::vector<Glyph> load(const std::string& path) {
    std::ifstream in(path);
    if (!in) return {};
    std::vector<Glyph> font(0x10000);
    std::string line;
    auto hexval = [](const std::string& s, size_t at, size_t n, unsigned* out) {
        unsigned v = 0;
        for (size_t k = at; k < at + n; ++k) {
            char c = s[k];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                           : -1;
            if (d < 0) return false;
            v = v << 4 | unsigned(d);
        }
        *out = v;
        return true;
    };
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0 || colon > 6) continue;
        size_t len = line.size() - colon - 1;
        unsigned cp;
        if ((len != 32 && len != 64) || !hexval(line, 0, colon, &cp) || cp >= font.size()) continue;
        size_t digits = len / 16;  // 2 or 4 a row
        Glyph g;
        g.width = int(digits * 4);
        bool ok = true;
        for (size_t r = 0; r < 16 && ok; ++r) {
            unsigned v = 0;
            ok = hexval(line, colon + 1 + r * digits, digits, &v);
            g.rows[r] = uint16_t(digits == 2 ? v << 8 : v);
        }
        if (ok) font[cp] = g;
    }
    return font;
}

// Code point 0 stands for "unmapped".
inline const Glyph* find(const std::vector<Glyph>& font, uint32_t cp) {
    return cp && cp < font.size() && font[cp].width ? &font[cp] : nullptr;
}

inline const Glyph* narrow(const std::vector<Glyph>& font, uint32_t cp) {
    const Glyph* g = find(font, cp);
    return g && g->width == 8 ? g : nullptr;
}

// The glyph in a 16 x 16 cell, a narrow one centred; blank for none.
inline void cell16(const Glyph* g, uint16_t rows[16]) {
    for (int r = 0; r < 16; ++r) rows[r] = !g ? 0 : g->width == 16 ? g->rows[r] : uint16_t(g->rows[r] >> 4);
}

}  // namespace unifont
