// The jamo fit: exact on a font that the pieces can compose, the exact
// mode against every choice of exact syllables on a small font, our own
// HANKOP.FNT again from Unifont, and a KS X 1001 font from Debian (Baekmuk
// Gulim) read by row and cell.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <sstream>

#include "../formats/helpers.h"
#include "convert.h"
#include "hanout.h"
#include "jamofit.h"

namespace {

const jamofit::Layout layout{_hinfo10x4x4.initial, _hinfo10x4x4.medial, _hinfo10x4x4.final,
                             _hinfo10x4x4.fontindex};

int convert(const std::vector<std::string>& args, std::string* out, std::string* err) {
    std::ostringstream o, e;
    int rc = front::convert_main(args, o, e);
    *out = o.str();
    *err = e.str();
    return rc;
}

// Syllables composed by OR from random pieces, as the selection table in
// the library's composition picks them (written out here from the table).
TEST(Fit, ComposableFontComesOutExact) {
    std::mt19937 rng(7);
    const int n = 10 * 19 + 4 * 21 + 4 * 27;
    std::vector<jamofit::Cell> pieces(n);
    for (auto& p : pieces)
        for (auto& row : p) row = uint16_t(rng() & rng());  // sparse ink
    std::vector<jamofit::Cell> target(jamofit::n_syllables);
    for (int s = 0; s < jamofit::n_syllables; ++s) {
        int i = s / 588 + 1, m = s / 28 % 21 + 1, f = s % 28, r = f > 0;
        int g[3] = {_fontindex10x4x4[0][r][m] * 19 + i - 1, 190 + _fontindex10x4x4[1][r][i] * 21 + m - 1,
                    f ? 274 + _fontindex10x4x4[2][r][m] * 27 + f - 1 : -1};
        for (int k : g)
            if (k >= 0)
                for (int y = 0; y < 16; ++y) target[size_t(s)][size_t(y)] |= pieces[size_t(k)][size_t(y)];
    }
    // All syllables, and only every third one known: the others must not
    // count. The exact mode proves that all can be exact.
    for (bool exact : {false, true})
        for (int every : {1, 3}) {
            std::vector<uint8_t> known(jamofit::n_syllables);
            for (int s = 0; s < jamofit::n_syllables; ++s) known[size_t(s)] = s % every == 0;
            std::vector<jamofit::Cell> other = target;
            for (int s = 0; s < jamofit::n_syllables; ++s)
                if (!known[size_t(s)]) other[size_t(s)].fill(0xFFFF);
            jamofit::Report r;
            if (exact)
                jamofit::fit_exact(layout, other, known, 30, &r);
            else
                jamofit::fit(layout, other, known, 2000, &r);
            EXPECT_EQ(r.known, (jamofit::n_syllables + every - 1) / every);
            EXPECT_EQ(r.identical, r.known) << "every " << every;
            EXPECT_EQ(r.differing, 0);
            EXPECT_TRUE(r.worst.empty());
            if (exact) {
                EXPECT_EQ(r.bound, r.known);
                EXPECT_TRUE(r.proven);
            }
        }
}

// A small font (16 syllables that share pieces, drawn from random pieces
// with some pixels changed so that not all can be exact) against every
// choice of exact syllables. A choice can be exact when giving each piece
// the ink that all its chosen syllables share composes them all.
TEST(Fit, ExactModeAgainstEveryChoice) {
    std::vector<int> syllables;
    for (int i : {0, 2, 3, 15})   // ㄱ ㄴ ㄷ ㅋ: ㄱ and ㅋ take their own medial sets
        for (int m : {0, 4})      // ㅏ ㅓ: one initial set
            for (int f : {0, 1})  // none, ㄱ
                syllables.push_back((i * 21 + m) * 28 + f);
    const int n = int(syllables.size());
    int short_of_all = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        std::vector<jamofit::Cell> pieces(382), target(jamofit::n_syllables);
        for (auto& p : pieces)
            for (auto& row : p) row = uint16_t(rng() & 0x0FF0);
        std::vector<uint8_t> known(jamofit::n_syllables);
        std::vector<std::array<int, 3>> of(syllables.size());
        for (int k = 0; k < n; ++k) {
            int s = syllables[size_t(k)];
            known[size_t(s)] = 1;
            jamofit::pieces_of(layout, s, of[size_t(k)].data());
            for (int g : of[size_t(k)])
                if (g != jamofit::none)
                    for (int y = 0; y < 16; ++y) target[size_t(s)][size_t(y)] |= pieces[size_t(g)][size_t(y)];
            if (rng() % 3 == 0) target[size_t(s)][4 + rng() % 8] = 0;  // a row its pieces cannot all lose
        }
        int most = 0;
        for (uint32_t choice = 0; choice < (1u << n); ++choice) {
            std::vector<jamofit::Cell> ink(382);
            for (auto& p : ink) p.fill(0xFFFF);
            for (int k = 0; k < n; ++k)
                if (choice >> k & 1)
                    for (int g : of[size_t(k)])
                        if (g != jamofit::none)
                            for (int y = 0; y < 16; ++y)
                                ink[size_t(g)][size_t(y)] &= target[size_t(syllables[size_t(k)])][size_t(y)];
            bool ok = true;
            for (int k = 0; k < n && ok; ++k) {
                if (!(choice >> k & 1)) continue;
                for (int y = 0; y < 16; ++y) {
                    uint16_t row = 0;
                    for (int g : of[size_t(k)])
                        if (g != jamofit::none) row |= ink[size_t(g)][size_t(y)];
                    ok = ok && row == target[size_t(syllables[size_t(k)])][size_t(y)];
                }
            }
            if (ok) most = std::max(most, __builtin_popcount(choice));
        }
        jamofit::Report r;
        jamofit::fit_exact(layout, target, known, 30, &r);
        EXPECT_EQ(r.identical, most) << "seed " << seed;
        EXPECT_TRUE(r.proven) << "seed " << seed;
        EXPECT_EQ(r.bound, most) << "seed " << seed;
        short_of_all += most < n;
    }
    EXPECT_GT(short_of_all, 0);  // the changed pixels do make conflicts
}

TEST(Fit, UnifontThroughTheConverterIsOurHangulFont) {
    std::string dir = fmttest::tempdir("fit-unifont"), out, err;
    // The exact fit is our own font (as fontgen makes it, without the
    // bound), and the bound shows it the best possible (the rows'
    // relaxation allows 10168; a split on one syllable takes it to 10167).
    // Time enough here for every step of the bound; under the sanitizers
    // the small fonts' bounds stand for it.
    formats::GlyphSet hex = fmttest::read(fmttest::slurp("/usr/share/unifont/unifont.hex"));
    std::vector<jamofit::Cell> target;
    std::vector<uint8_t> known;
    std::string why;
    ASSERT_TRUE(jamofit::syllables_of(hex, &target, &known, &why)) << why;
#if defined(__SANITIZE_ADDRESS__)
    const double seconds = 0;
#else
    const double seconds = 300;
#endif
    jamofit::Report r;
    EXPECT_EQ(jamofit::font_bytes(jamofit::fit_exact(layout, target, known, seconds, &r)),
              fmttest::slurp(GLYPHED_SOURCE_DIR "/fonts/HANKOP.FNT"));
    EXPECT_EQ(r.identical, 10167);
    EXPECT_EQ(r.bound, seconds ? 10167 : -1);
    EXPECT_EQ(r.proven, seconds > 0);
    // The fast fit by the name alone, and asked for with --to under another name.
    ASSERT_EQ(convert({"/usr/share/unifont/unifont.hex", dir + "/HANKOP.FNT"}, &out, &err), 0) << err;
    EXPECT_TRUE(std::regex_search(out, std::regex("^syllables identical: 10127 / 11172, mean differing "
                                                  "pixels: 1\\.54\nworst:( \\S+ [0-9]+){20}\n$")))
        << out;
    ASSERT_EQ(convert({"--to", "hankop", dir + "/HANKOP.FNT", dir + "/again.fnt"}, &out, &err), 1);
    EXPECT_NE(err.find("no codes"), std::string::npos) << err;  // a jamo set has no syllables
    fmttest::sh("rm -rf " + dir);
}

// The editor binary has the exact fit in a module of its own, which it
// loads at the first exact fit only: it gives the fit this test's own
// (linked in) gives, and the binary itself needs no glpk to start.
TEST(Fit, ExactFitThroughTheBinarysModule) {
    std::string dir = fmttest::tempdir("fit-module"), out, err;
    ASSERT_TRUE(fmttest::sh("grep -E '^AC[0-3][0-9A-F]:' /usr/share/unifont/unifont.hex > " + dir + "/small.hex"));
    ASSERT_EQ(convert({"--exact", "--to", "hankop", dir + "/small.hex", dir + "/ours.fnt"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("syllables identical: 63 / 64"), std::string::npos) << out;
    ASSERT_TRUE(fmttest::sh(GLYPHED_BUILD_DIR "/glyphed convert --exact --to hankop " + dir + "/small.hex " + dir +
                            "/binary.fnt > " + dir + "/report"));
    EXPECT_EQ(fmttest::slurp(dir + "/binary.fnt"), fmttest::slurp(dir + "/ours.fnt"));
    std::vector<uint8_t> report = fmttest::slurp(dir + "/report");
    EXPECT_EQ(std::string(report.begin(), report.end()), out);
    EXPECT_FALSE(fmttest::sh("ldd " GLYPHED_BUILD_DIR "/glyphed | grep -q glpk"));
    fmttest::sh("rm -rf " + dir);
}

TEST(Fit, KsFontByRowAndCell) {
    std::string dir = fmttest::tempdir("fit-ks"), out, err;
    std::string bdf = dir + "/gulim16.bdf";
    ASSERT_TRUE(fmttest::sh("pcf2bdf -o " + bdf + " /usr/share/fonts/X11/75dpi/gulim16.pcf.gz"));
    formats::GlyphSet set = fmttest::read(fmttest::slurp(bdf));
    ASSERT_GT(set.width, 0) << set.font_name;
    std::vector<jamofit::Cell> target;
    std::vector<uint8_t> known;
    std::string why;
    ASSERT_TRUE(jamofit::syllables_of(set, &target, &known, &why)) << why;
    int count = 0;
    for (uint8_t k : known) count += k;
    EXPECT_EQ(count, 2350);  // every syllable of KS X 1001
    // 가 is KS 0x3021; 힝 the last, 0x487E. Their bitmaps as the file has
    // them (BBX 13 14 2 -1 and the cell 16 x 18 at 0 -4: row 1, column 2).
    const struct {
        uint32_t cp;
        const char* encoding;
    } cases[] = {{0xAC00, "12321"}, {0xD79D, "18558"}};
    std::vector<uint8_t> file = fmttest::slurp(bdf);
    std::string text(file.begin(), file.end());
    for (const auto& c : cases) {
        size_t s = c.cp - 0xAC00;
        ASSERT_TRUE(known[s]);
        size_t at = text.find("\nENCODING " + std::string(c.encoding) + "\n");
        ASSERT_NE(at, std::string::npos);
        std::istringstream in(text.substr(at));
        std::string word;
        int w, h, x, y;
        while (in >> word && word != "BBX") {}
        in >> w >> h >> x >> y >> word;  // BITMAP
        jamofit::Cell want{};
        for (int r = 0; r < h; ++r) {
            unsigned v;
            in >> std::hex >> v >> std::dec;
            int row = (-4 + 18 - 1) - (y + h - 1) + r;  // cell row
            if (w <= 8) v <<= 8;
            if (row < 16) want[size_t(row)] = uint16_t(v >> x);
        }
        EXPECT_EQ(target[s], want) << std::hex << c.cp;
    }
    // The whole way, with the report on stdout and the font read back.
    std::string fnt = dir + "/gulim.fnt";
    ASSERT_EQ(convert({"--to", "hankop", bdf, fnt}, &out, &err), 0) << err;
    EXPECT_TRUE(
        std::regex_search(out, std::regex("^syllables identical: [0-9]+ / 2350, mean differing pixels: "
                                          "[0-9]+\\.[0-9]{2}\nworst:( \\S+ [0-9]+){20}\n$")))
        << out;
    EXPECT_EQ(fmttest::slurp(fnt).size(), 12224u);
    std::cout << "Baekmuk Gulim 16: " << out;
    // The exact mode: more syllables exact, and a bound at or above them
    // (the quick one: the solver has no time here).
    int fast = std::stoi(out.substr(out.find(": ") + 2));
    jamofit::Report r;
    jamofit::fit_exact(layout, target, known, 0.5, &r);
    EXPECT_GT(r.identical, fast);
    EXPECT_GE(r.bound, r.identical);
    EXPECT_LT(r.bound, 2350);
    std::string said = jamofit::report_text(r);
    EXPECT_TRUE(
        std::regex_search(said, std::regex("\nbound: no fit makes more than [0-9]+ / 2350 exact \\(not "
                                           "shown to be reachable\\)\nmissed whole \\(medial\\+final\\):")))
        << said;
    std::cout << "Baekmuk Gulim 16, exact: " << said;
    fmttest::sh("rm -rf " + dir);
}

TEST(Fit, FontsWithoutSyllablesRefused) {
    std::string dir = fmttest::tempdir("fit-bad"), out, err;
    std::string target = dir + "/HANKOP.FNT";
    fmttest::spit(target, {1, 2, 3});
    const struct {
        const char* font;
        const char* why;
    } cases[] = {
        {"/usr/share/fonts/X11/misc/8x13.pcf.gz", "not 16 x 16"},  // Latin, 8 wide
    };
    std::string bdf = dir + "/latin.bdf";
    for (const auto& c : cases) {
        ASSERT_TRUE(fmttest::sh(std::string("pcf2bdf -o ") + bdf + " " + c.font));
        EXPECT_EQ(convert({"--to", "hankop", bdf, target}, &out, &err), 1);
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(fmttest::slurp(target), std::vector<uint8_t>({1, 2, 3}));
    }
    // A 16 x 16 Unicode font with no Hangul at all.
    formats::GlyphSet s = fmttest::pattern(16, 16, 40, true);
    std::vector<uint8_t> bytes;
    std::string why;
    ASSERT_TRUE(formats::write(s, formats::Format::bdf, {}, &bytes, &why)) << why;
    fmttest::spit(bdf, bytes);
    EXPECT_EQ(convert({"--to", "hankop", bdf, target}, &out, &err), 1);
    EXPECT_NE(err.find("no Hangul syllables"), std::string::npos) << err;
    // Without --to and with no syllables, HANKOP.FNT is the plain library
    // font writer's: 40 glyphs cannot be the 382 pieces as they are.
    fmttest::sh("rm -rf " + dir);
}

}  // namespace
