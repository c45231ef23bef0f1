// Shared set-up for the text-output tests: one machine per process (the
// font registry keeps heap tables for the life of the program), a fresh
// full-screen window per test, a recording glyph connector, the screen as
// pixels and Unifont's own glyphs as the reference.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "hangul.h"
#include "library_defaults.h"
#include "library_start.h"
#include "machine.h"

namespace outtest {


inline std::string source_dir() {
    const char* s = std::getenv("GLYPHED_SOURCE");
    return s ? s : ".";
}
inline std::string font_path(const char* name) { return source_dir() + "/fonts/" + name; }

// One glyph call as the connector saw it.
struct Drawn {
    int x, y;
    std::vector<uint8_t> glyph;
    const uint8_t* src;
};
inline std::vector<Drawn> drawn16, drawn8;
inline void record16(int16_t x, int16_t y, const uint8_t* g, int16_t, int16_t) {
    drawn16.push_back({x, y, std::vector<uint8_t>(g, g + 32), g});
}
inline void record8(int16_t x, int16_t y, const uint8_t* g, int16_t, int16_t) {
    drawn8.push_back({x, y, std::vector<uint8_t>(g, g + 16), g});
}
inline hputfont_t rec16 = record16, rec8 = record8;

// Every test starts on a cleared screen in a default full-screen window
// with no fonts, no hooks and the layout globals at their defaults.
class Output : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fresh machine each time: the font registry starts empty, as in
        // a program just started.
        libdefaults::restore_device();
        libstart::boot();
        hsetwindowpxy(_CW, 0, 0, _pxmax, _pymax, 15, 0, nullptr);
        hnormattr();
        _hclrscr(0, 0, 640, 400, 0);
        drawn16.clear();
        drawn8.clear();
    }
    // Route the window's glyphs to the recorder instead of the screen.
    void record() {
        _CW->hputfont = &rec16;
        _CW->eputfont = &rec8;
    }
};

// The five committed fonts, loaded into slot 1 and made current in the
// test's window.
inline void real_fonts() {
    ASSERT_EQ(loadhanfont(1, font_path("HANKOP.FNT").c_str(), &_hinfo10x4x4), 0);
    ASSERT_EQ(loadhgrfont(1, font_path("HGRKOP.FNT").c_str()), 0);
    ASSERT_EQ(loadkssfont(1, font_path("KSSKOP.FNT").c_str()), 0);
    ASSERT_EQ(loadengfont(1, font_path("ENGKOP.FNT").c_str()), 0);
    ASSERT_EQ(loadegrfont(1, font_path("EGRKOP.FNT").c_str()), 0);
    ASSERT_EQ(changehanfont(1) | changehgrfont(1) | changekssfont(1) | changeengfont(1) | changeegrfont(1),
              0);
}

// The displayed screen, one byte per pixel.
struct Screen {
    std::vector<uint8_t> px = std::vector<uint8_t>(640 * 400);
    Screen() { pc::screen_bitmap(px.data()); }
    int at(int x, int y) const { return px[size_t(y) * 640 + size_t(x)]; }
};

// A w x 16 glyph (w = 8 or 16) at (x, y) compared with the screen;
// returns the number of differing pixels.
inline int diff_glyph(const Screen& s, int x, int y, const uint8_t* g, int w) {
    int bad = 0;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < w; ++c) {
            int bit = (g[r * (w / 8) + c / 8] >> (7 - c % 8)) & 1;
            bad += bit != s.at(x + c, y + r);
        }
    return bad;
}

inline bool blank(const Screen& s, int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (s.at(x, y)) return false;
    return true;
}

inline std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Unifont's glyphs: code point -> rows as 16-bit values (8-wide ones in the
// high byte) and the width.
struct Unifont {
    struct G {
        int width = 0;
        uint16_t rows[16] = {};
    };
    std::map<uint32_t, G> glyphs;
    bool load(const char* path = "/usr/share/unifont/unifont.hex") {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            uint32_t cp = uint32_t(std::stoul(line.substr(0, colon), nullptr, 16));
            std::string hex = line.substr(colon + 1);
            int digits = int(hex.size()) / 16;
            if (digits != 2 && digits != 4) continue;
            G g;
            g.width = digits * 4;
            for (int r = 0; r < 16; ++r) {
                unsigned v =
                    unsigned(std::stoul(hex.substr(size_t(r * digits), size_t(digits)), nullptr, 16));
                g.rows[r] = uint16_t(digits == 2 ? v << 8 : v);
            }
            glyphs[cp] = g;
        }
        return !glyphs.empty();
    }
    // The glyph as 8 x 16 bytes (narrow only).
    std::vector<uint8_t> narrow(uint32_t cp) const {
        std::vector<uint8_t> out(16);
        const G& g = glyphs.at(cp);
        for (int r = 0; r < 16; ++r) out[size_t(r)] = uint8_t(g.rows[r] >> 8);
        return out;
    }
    // The glyph in a 16 x 16 cell, a narrow one centred.
    std::vector<uint8_t> cell(uint32_t cp) const {
        std::vector<uint8_t> out(32);
        const G& g = glyphs.at(cp);
        for (int r = 0; r < 16; ++r) {
            uint16_t v = g.width == 16 ? g.rows[r] : uint16_t(g.rows[r] >> 4);
            out[size_t(2 * r)] = uint8_t(v >> 8);
            out[size_t(2 * r + 1)] = uint8_t(v);
        }
        return out;
    }
};

}  // namespace outtest
