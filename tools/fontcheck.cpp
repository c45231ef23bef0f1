// How close the committed Hangul font comes to Unifont:
//   fontcheck UNIFONT_HEX [HANKOP.FNT]
// Starts the library on the stand-in as the editor does, loads the font,
// draws every modern syllable through the library's own composition and
// compares the pixels on the screen with Unifont's glyph for the syllable.
#include <cstdio>
#include <string>
#include <vector>

#include "hangul.h"
#include "machine.h"
#include "unifont.h"

#ifndef GLYPHED_SOURCE_FONTS
#define GLYPHED_SOURCE_FONTS "fonts"
#endif

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: fontcheck UNIFONT_HEX [HANKOP.FNT]\n");
        return 2;
    }
    std::vector<unifont::Glyph> font = unifont::load(argv[1]);
    if (font.empty()) {
        std::fprintf(stderr, "fontcheck: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string path = argc == 3 ? argv[2] : GLYPHED_SOURCE_FONTS "/HANKOP.FNT";

    pc::reset(pc::Config{});
    linkhan(_stdhan_HGC_all_link);
    inithan(initstdhan, 1, nullptr, nullptr);
    selecthan(_all_select, _autoselect(_hanmode));
    if (int16_t e = loadhanfont(1, path.c_str(), &_hinfo10x4x4)) {
        std::fprintf(stderr, "fontcheck: cannot load %s (%d)\n", path.c_str(), e);
        return 1;
    }

    // A screenful at a time: 40 x 25 cells.
    constexpr int n = 11172, cols = 40, per_screen = cols * 25;
    std::vector<uint8_t> screen(size_t(pc::screen_w) * pc::screen_h);
    long differing = 0;
    int identical = 0;
    for (int first = 0; first < n; first += per_screen) {
        int count = first + per_screen < n ? per_screen : n - first;
        _hclrscr(0, 0, int16_t(_pxmax + 1), int16_t(_pymax + 1), 0);
        for (int k = 0; k < count; ++k) {
            uint16_t code = johab::from_unicode(uint32_t(0xAC00 + first + k));
            _hputch16x16(uint8_t(code >> 8), uint8_t(code), int16_t(k % cols * 16), int16_t(k / cols * 16));
        }
        pc::screen_bitmap(screen.data());
        for (int k = 0; k < count; ++k) {
            uint16_t want[16];
            unifont::cell16(unifont::find(font, uint32_t(0xAC00 + first + k)), want);
            int x0 = k % cols * 16, y0 = k / cols * 16, bad = 0;
            for (int r = 0; r < 16; ++r)
                for (int c = 0; c < 16; ++c)
                    bad +=
                        (want[r] >> (15 - c) & 1) != screen[size_t(y0 + r) * pc::screen_w + size_t(x0 + c)];
            differing += bad;
            identical += bad == 0;
        }
    }
    std::printf("syllables identical: %d / %d, mean differing pixels: %.2f\n", identical, n,
                double(differing) / n);
    return 0;
}
