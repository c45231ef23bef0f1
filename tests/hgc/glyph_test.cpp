// The eight glyph forms of the Hercules driver.
#include "hgc_fixture.h"

namespace {

// One signature for all eight forms lets the tests call them through a table.
typedef void (*glyphfn)(int16_t, int16_t, const uint8_t*, int16_t, int16_t);

struct Form {
    const char* name;
    int width;
    // orf is handed on to the model; magnified tells the tests to set _xmag and _ymag for this
    // form.
    bool orf, magnified;
    glyphfn draw;
};

const Form forms[] = {
    {"hputfont8x16", 8, false, false, HGC_hputfont8x16},
    {"hputfont16x16", 16, false, false, HGC_hputfont16x16},
    {"hputORfont8x16", 8, true, false, HGC_hputORfont8x16},
    {"hputORfont16x16", 16, true, false, HGC_hputORfont16x16},
    {"hputfont8nx16m", 8, false, true, HGC_hputfont8nx16m},
    {"hputfont16nx16m", 16, false, true, HGC_hputfont16nx16m},
    {"hputORfont8nx16m", 8, true, true, HGC_hputORfont8nx16m},
    {"hputORfont16nx16m", 16, true, true, HGC_hputORfont16nx16m},
};

// Each form gets 500 of the 4000 draws. The unmagnified forms run with whatever _xmag and _ymag
// the magnified ones left behind, while the model draws them at 1 by 1, so they must ignore both.
TEST_F(HgcTest, EveryGlyphFormMatchesTheModel) {
    for (int iter = 0; iter < 4000; ++iter) {
        random_page();
        const Form& f = forms[iter % 8];
        int n = 1, m = 1;
        if (f.magnified) {
            n = rnd(1, 4), m = rnd(1, 4);
            // the repeat counters are 8-bit: 257 repeats once, 258 twice
            _xmag = int16_t(n + (rnd(0, 7) == 0 ? 256 : 0));
            _ymag = int16_t(m + (rnd(0, 7) == 0 ? 256 : 0));
        }
        // Keeps the enlarged glyph on the screen: 16 wide at n 4 covers 64 pixels, so x is at most
        // 576.
        int16_t x = int16_t(rnd(0, 640 - f.width * n)), y = int16_t(rnd(0, 400 - 16 * m));
        std::vector<uint8_t> g =
            bytes(size_t(2 * f.width));  // exactly the glyph: a read past it shows under ASan
        // Iteration 0 draws a solid glyph, iteration 29 a blank one, and so on in turn.
        if (iter % 29 == 0) std::fill(g.begin(), g.end(), uint8_t(iter % 58 ? 0x00 : 0xFF));
        // The model must go first, since model() copies memory as it stands before the driver
        // draws.
        ref::glyph(model(), x, y, g.data(), f.width, f.orf, n, m);
        f.draw(x, y, g.data(), 15, 0);
        ASSERT_TRUE(same()) << f.name << " at (" << x << ", " << y << ") n " << n << " m " << m << " page "
                            << std::hex << _dispseg;
    }
}

TEST_F(HgcTest, GlyphsInTheCornersOfTheScreen) {
    struct Spot {
        int16_t x, y;
    };
    const Spot spots[] = {{0, 0}, {13, 2}, {624, 384}, {632, 384}, {619, 383}, {0, 384}};
    std::vector<uint8_t> g = bytes(32);
    for (const Form& f : forms)
        for (const Spot& s : spots) {
            // At x 632 a glyph 8 wide ends exactly at 640, but one 16 wide would reach 648.
            if (s.x + f.width > 640) continue;
            random_page();
            ref::glyph(model(), s.x, s.y, g.data(), f.width, f.orf);
            f.draw(s.x, s.y, g.data(), 15, 0);
            ASSERT_TRUE(same()) << f.name << " at (" << s.x << ", " << s.y << ")";
        }
}

TEST_F(HgcTest, MagnificationOf256RepeatsNothing) {
    std::vector<uint8_t> g(32, 0xA5);
    for (const Form& f : forms) {
        if (!f.magnified) continue;
        for (int16_t xm : {1, 256})
            for (int16_t ym : {1, 256}) {
                // 1 by 1 is the one pair that does draw.
                if (xm == 1 && ym == 1) continue;
                _xmag = xm, _ymag = ym;
                // Called just for its snapshot: nothing is drawn on the copy, so same() demands
                // that the driver leave memory unchanged when either counter's low byte is 0.
                model();
                f.draw(19, 40, g.data(), 15, 0);
                EXPECT_TRUE(same()) << f.name << " xmag " << xm << " ymag " << ym;
            }
    }
}

}  // namespace
