// The committed font files against Unifont and against what the editor
// needs of them: the right glyph at the right place, box lines that meet
// across cells, and lone Hangul letters that look like their letters.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "unifont.h"
#include "hangul.h"
#include "library_start.h"
#include "machine.h"

namespace {

std::string font_path(const char* name) { return std::string(GLYPHED_SOURCE_FONTS "/") + name; }

std::vector<uint8_t> font_file(const char* name) {
    std::ifstream in(font_path(name), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::vector<unifont::Glyph>& unifont_glyphs() {
    static std::vector<unifont::Glyph> f = unifont::load("/usr/share/unifont/unifont.hex");
    return f;
}

// Row r of a 16 x 16 glyph in a file, bit 15 leftmost.
uint16_t row16(const std::vector<uint8_t>& file, int glyph, int r) {
    size_t at = size_t(glyph) * 32 + size_t(r) * 2;
    return uint16_t(file[at] << 8 | file[at + 1]);
}

TEST(Fonts, FilesHaveTheirSizes) {
    const struct {
        const char* name;
        size_t size;
    } files[] = {{"HANKOP.FNT", 12224},
                 {"HGRKOP.FNT", 4096},
                 {"KSSKOP.FNT", 36096},
                 {"ENGKOP.FNT", 2048},
                 {"EGRKOP.FNT", 2048}};
    for (const auto& f : files) EXPECT_EQ(font_file(f.name).size(), f.size) << f.name;
}

// Glyph positions checked against code page 437 and KS X 1001 as published,
// not against the converters the generator uses.
TEST(Fonts, LatinGlyphsAreUnifontsForTheirCodes) {
    const auto& uf = unifont_glyphs();
    ASSERT_FALSE(uf.empty());
    std::vector<uint8_t> eng = font_file("ENGKOP.FNT"), egr = font_file("EGRKOP.FNT");
    ASSERT_EQ(eng.size(), 2048u);
    ASSERT_EQ(egr.size(), 2048u);
    const struct {
        int code;
        uint32_t cp;  // 0: blank
    } cases[] = {{0x00, 0},      {0x01, 0x263A}, {0x0F, 0x263C}, {0x1F, 0x25BC}, {0x20, 0x20},
                 {0x41, 'A'},    {0x7E, '~'},    {0x7F, 0x2302}, {0x80, 0x00C7}, {0xB0, 0x2591},
                 {0xC4, 0x2500}, {0xDB, 0x2588}, {0xE0, 0x03B1}, {0xE1, 0x00DF}, {0xFB, 0x221A},
                 {0xFE, 0x25A0}, {0xFF, 0x00A0}};
    for (const auto& c : cases) {
        const std::vector<uint8_t>& file = c.code < 0x80 ? eng : egr;
        const unifont::Glyph* g = unifont::narrow(uf, c.cp);
        ASSERT_TRUE(c.cp == 0 || g) << std::hex << c.cp;
        for (int r = 0; r < 16; ++r)
            EXPECT_EQ(file[size_t(c.code & 0x7F) * 16 + size_t(r)], g ? g->rows[r] >> 8 : 0)
                << std::hex << "code " << c.code << " row " << std::dec << r;
    }
}

TEST(Fonts, SymbolGlyphsFollowTheKsRowsInOrder) {
    const auto& uf = unifont_glyphs();
    ASSERT_FALSE(uf.empty());
    std::vector<uint8_t> kss = font_file("KSSKOP.FNT");
    ASSERT_EQ(kss.size(), 36096u);
    // Lead 0xD9 + (row - 0x21) / 2 carries two KS rows of 94 in its 188
    // columns, so glyph (row - 0x21) * 94 + (col - 0x21) is KS code row:col.
    const struct {
        uint16_t ks;
        uint32_t cp;  // 0: no symbol there, blank
    } cases[] = {{0x2121, 0x3000},
                 {0x2122, 0x3001},
                 {0x2124, 0x00B7},
                 {0x2266, 0x20AC},
                 {0x227E, 0},
                 {0x2341, 0xFF21},
                 {0x237E, 0xFFE3},
                 // Johab writes the modern jamo of row 4 as syllable codes, so their
                 // places here stay blank; the filler and the old jamo remain.
                 {0x2421, 0},
                 {0x2453, 0},
                 {0x2454, 0x3164},
                 {0x247E, 0x318E},
                 {0x2521, 0x2170},
                 {0x2541, 0x0391},
                 {0x2561, 0x03B1},
                 {0x2621, 0x2500},
                 {0x2A21, 0x3041},
                 {0x2B21, 0x30A1},
                 {0x2C21, 0x0410},
                 {0x2C51, 0x0430},
                 {0x2C7E, 0}};
    for (const auto& c : cases) {
        int glyph = ((c.ks >> 8) - 0x21) * 94 + (c.ks & 0xFF) - 0x21;
        uint16_t want[16];
        unifont::cell16(unifont::find(uf, c.cp), want);
        ASSERT_TRUE(c.cp == 0 || unifont::find(uf, c.cp)) << std::hex << c.cp;
        for (int r = 0; r < 16; ++r)
            EXPECT_EQ(row16(kss, glyph, r), want[r]) << std::hex << "KS " << c.ks << " row " << std::dec << r;
    }
}

// Wherever a box glyph's stroke leaves its cell, some glyph's stroke enters
// the neighbouring cell at the same place, so lines drawn from these glyphs
// are unbroken. The three diagonals meet at corners instead.
TEST(Fonts, BoxLinesMeetAcrossCells) {
    std::vector<uint8_t> hgr = font_file("HGRKOP.FNT");
    ASSERT_EQ(hgr.size(), 4096u);
    struct Edges {
        uint16_t left = 0, right = 0, top = 0, bottom = 0;  // ink along each edge
    };
    std::vector<Edges> e(128);
    for (int g = 0; g < 128; ++g) {
        for (int r = 0; r < 16; ++r) {
            e[size_t(g)].left |= uint16_t((row16(hgr, g, r) >> 15 & 1) << r);
            e[size_t(g)].right |= uint16_t((row16(hgr, g, r) & 1) << r);
        }
        e[size_t(g)].top = row16(hgr, g, 0);
        e[size_t(g)].bottom = row16(hgr, g, 15);
    }
    auto found = [&](uint16_t Edges::*side, uint16_t pattern) {
        for (int h = 0; h < 0x71; ++h)
            if (e[size_t(h)].*side == pattern) return true;
        return false;
    };
    for (int g = 0; g < 0x71; ++g) {
        const Edges& x = e[size_t(g)];
        EXPECT_TRUE(!x.right || found(&Edges::left, x.right)) << "glyph " << g << " right edge";
        EXPECT_TRUE(!x.left || found(&Edges::right, x.left)) << "glyph " << g << " left edge";
        EXPECT_TRUE(!x.bottom || found(&Edges::top, x.bottom)) << "glyph " << g << " bottom edge";
        EXPECT_TRUE(!x.top || found(&Edges::bottom, x.top)) << "glyph " << g << " top edge";
    }
    // Solid lines continue into themselves; dashes lie on the solid line.
    auto rows_used = [&](int g) {
        uint16_t m = 0;
        for (int r = 0; r < 16; ++r) m |= uint16_t((row16(hgr, g, r) != 0) << r);
        return m;
    };
    auto cols_used = [&](int g) {
        uint16_t m = 0;
        for (int r = 0; r < 16; ++r) m |= row16(hgr, g, r);
        return m;
    };
    for (int g : {0x00, 0x01, 0x50}) {  // ─ ━ ═
        EXPECT_NE(e[size_t(g)].left, 0) << g;
        EXPECT_EQ(e[size_t(g)].left, e[size_t(g)].right) << g;
        EXPECT_EQ(e[size_t(g)].left, rows_used(g)) << g;
    }
    for (int g : {0x02, 0x03, 0x51}) {  // │ ┃ ║
        EXPECT_NE(e[size_t(g)].top, 0) << g;
        EXPECT_EQ(e[size_t(g)].top, e[size_t(g)].bottom) << g;
        EXPECT_EQ(e[size_t(g)].top, cols_used(g)) << g;
    }
    for (int g : {0x04, 0x08, 0x4C}) EXPECT_EQ(rows_used(g), rows_used(0x00)) << g;
    for (int g : {0x05, 0x09, 0x4D}) EXPECT_EQ(rows_used(g), rows_used(0x01)) << g;
    for (int g : {0x06, 0x0A, 0x4E}) EXPECT_EQ(cols_used(g), cols_used(0x02)) << g;
    for (int g : {0x07, 0x0B, 0x4F}) EXPECT_EQ(cols_used(g), cols_used(0x03)) << g;
    // The crossing meets the horizontal and vertical lines where they run.
    EXPECT_EQ(e[0x3C].left, e[0x00].left);
    EXPECT_EQ(e[0x3C].top, e[0x02].top);
    // ╱ leaves at the top right corner and enters at the bottom left.
    EXPECT_EQ(row16(hgr, 0x71, 0) & 1, 1);
    EXPECT_EQ(row16(hgr, 0x71, 15) >> 15, 1);
}

// A lone letter (a syllable with fill codes, as the line editor shows one
// while it is being typed) is drawn from one jamo glyph: it must show the
// letter, and nothing that a real syllable with the letter lacks.
TEST(Fonts, LoneLettersShowTheirLetter) {
    const auto& uf = unifont_glyphs();
    ASSERT_FALSE(uf.empty());
    libstart::boot();
    ASSERT_EQ(loadhanfont(1, font_path("HANKOP.FNT").c_str(), &_hinfo10x4x4), 0);
    _hclrscr(0, 0, 640, 400, 0);
    const uint8_t eu = johab::medial_code[18], ieung = johab::initial_code[11];  // ㅡ, ㅇ
    for (uint32_t cp = 0x3131; cp <= 0x3163; ++cp) {
        uint16_t code = johab::from_unicode(cp);
        int x = int(cp - 0x3131) % 40 * 16, y = int(cp - 0x3131) / 40 * 16;
        ASSERT_EQ(_hputch16x16(uint8_t(code >> 8), uint8_t(code), int16_t(x), int16_t(y)), 0)
            << std::hex << cp;
        uint8_t i = code >> 10 & 31, m = code >> 5 & 31, f = code & 31;
        // The syllable that draws the letter from the same glyph set:
        // consonant + ㅡ, ㅇ + vowel, or 으 + final.
        uint16_t host = i != johab::fill_initial  ? johab::pack(i, eu, johab::fill_final)
                        : m != johab::fill_medial ? johab::pack(ieung, m, johab::fill_final)
                                                  : johab::pack(ieung, eu, f);
        const unifont::Glyph* s = unifont::find(uf, johab::to_unicode(host));
        ASSERT_TRUE(s) << std::hex << cp;
        std::vector<uint8_t> px(640 * 400);
        pc::screen_bitmap(px.data());
        int ink = 0, stray = 0;
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c) {
                bool on = px[size_t(y + r) * 640 + size_t(x + c)];
                ink += on;
                stray += on && !(s->rows[r] >> (15 - c) & 1);
            }
        EXPECT_GE(ink, 4) << std::hex << cp;
        EXPECT_EQ(stray, 0) << std::hex << cp;
    }
}

}  // namespace
