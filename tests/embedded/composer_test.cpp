// The portable composer against the library: every syllable and jamo it
// composes from the exported pieces is the glyph the library composes from
// the same HANKOP.FNT, and a mixed line lands on the same pixels.
#include <cstring>

#include "../output/output_fixture.h"
#include "hangul_compose.h"
#include "johab.h"

extern "C" {
extern const uint8_t hankop_pieces[12224];
extern const glyphed_font engkop;
}

using namespace outtest;

namespace {

class Composer : public Output {
  protected:
    void SetUp() override {
        Output::SetUp();
        real_fonts();
    }
};

// The library's glyph for a code point, as its glyph connector gets it.
std::vector<uint8_t> library_glyph(uint32_t cp) {
    drawn16.clear();
    uint16_t j = johab::from_unicode(cp);
    if (_hputch16x16(uint8_t(j >> 8), uint8_t(j), 0, 0) != 0 || drawn16.size() != 1) return {};
    return drawn16[0].glyph;
}

// A 1-bit canvas of the screen's size.
struct Canvas {
    std::vector<uint8_t> bits = std::vector<uint8_t>(80 * 400);
    hangul_canvas c{bits.data(), 640, 400, 80, nullptr, nullptr};
    int at(int x, int y) const { return bits[size_t(y) * 80 + size_t(x) / 8] >> (7 - x % 8) & 1; }
};

// The reference box for a missing character: a one-pixel outline one pixel
// in from the edges of its 16 x 16 cell.
int16_t box16(uint8_t, uint8_t, uint8_t* glyph, int16_t, int16_t) {
    memset(glyph, 0, 32);
    for (int r = 1; r < 15; r++) {
        bool edge = r == 1 || r == 14;
        glyph[2 * r] = edge ? 0x7F : 0x40;
        glyph[2 * r + 1] = edge ? 0xFE : 0x02;
    }
    return 0;
}

}  // namespace

TEST_F(Composer, EverySyllableAndJamoAsTheLibraryComposesIt) {
    record();
    long differ = 0;
    for (uint32_t cp = 0x3131; cp <= 0xD7A3; cp++) {
        if (cp == 0x3164) cp = 0xAC00;
        uint8_t mine[32];
        ASSERT_EQ(hangul_glyph(hankop_pieces, cp, mine), 1) << std::hex << cp;
        std::vector<uint8_t> lib = library_glyph(cp);
        ASSERT_EQ(lib.size(), 32u) << std::hex << cp;
        differ += memcmp(mine, lib.data(), 32) != 0;
    }
    EXPECT_EQ(differ, 0);
    uint8_t g[32];
    for (uint32_t cp : {0x41u, 0x3130u, 0x3164u, 0xABFFu, 0xD7A4u, 0x1100u}) EXPECT_EQ(hangul_glyph(hankop_pieces, cp, g), 0);
}

TEST_F(Composer, MixedLineLandsWhereTheLibraryDrawsIt) {
    // 한글, Latin from ENGKOP exported as C, and a character neither has.
    const char* utf8 = "한글 Hangul 1.0 \xE2\x82\xAC 끝";
    const char johab_unknown[] = {char(0xE0), char(0x31), 0};  // a hanja with no hanja source
    char buf[64];
    ASSERT_GT(johab::from_utf8("한글 Hangul 1.0 ", strlen("한글 Hangul 1.0 "), buf), 0);
    std::string text = std::string(buf) + johab_unknown;
    ASSERT_GT(johab::from_utf8(" 끝", strlen(" 끝"), buf), 0);
    text += buf;
    _hooknocode = box16;
    hprintfpxy(24, 40, "%s", text.c_str());
    _hooknocode = nullptr;
    Screen screen;
    Canvas mine;
    hangul_fonts fonts{hankop_pieces, &engkop};
    int end = hangul_draw_utf8(&fonts, &mine.c, 24, 40, utf8, -1);
    EXPECT_EQ(end, 24 + 16 * 3 + 8 * 13 + 16);
    long differ = 0, inked = 0;
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++) differ += mine.at(x, y) != screen.at(x, y), inked += mine.at(x, y);
    EXPECT_EQ(differ, 0);
    EXPECT_GT(inked, 200);
}

TEST_F(Composer, CallbackAndBufferAgreeAndNothingLeavesTheCanvas) {
    struct Hits {
        std::vector<std::pair<int, int>> xy;
    } hits;
    hangul_canvas cb{nullptr, 40, 20, 0,
                     [](void* u, int x, int y) { static_cast<Hits*>(u)->xy.push_back({x, y}); }, &hits};
    std::vector<uint8_t> small(5 * 20, 0);
    hangul_canvas buf{small.data(), 40, 20, 5, nullptr, nullptr};
    hangul_fonts fonts{hankop_pieces, &engkop};
    // Starts left of the edge and runs past the right one.
    hangul_draw_utf8(&fonts, &cb, -7, 6, "가A나다", -1);
    hangul_draw_utf8(&fonts, &buf, -7, 6, "가A나다", -1);
    long set = 0;
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 40; x++) set += small[size_t(y) * 5 + size_t(x) / 8] >> (7 - x % 8) & 1;
    EXPECT_EQ(size_t(set), hits.xy.size());
    for (auto [x, y] : hits.xy) {
        EXPECT_TRUE(x >= 0 && x < 40 && y >= 0 && y < 20);
        EXPECT_EQ(small[size_t(y) * 5 + size_t(x) / 8] >> (7 - x % 8) & 1, 1);
    }
}

TEST(ComposerUtf8, BadSequencesBecomeReplacementAndNeverOverrun) {
    struct Case {
        const char* bytes;
        size_t n;
        std::vector<uint32_t> cps;
    } cases[] = {
        {"A", 1, {0x41}},
        {"\xED\x95\x9C", 3, {0xD55C}},
        {"\xED\x95", 2, {0xFFFD, 0xFFFD}},           // cut short
        {"\xED\x41\x9C", 3, {0xFFFD, 0x41, 0xFFFD}},  // a bad continuation
        {"\xF0\x9F\x98\x80", 4, {0x1F600}},
        {"\xFF", 1, {0xFFFD}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> got;
        const char* p = c.bytes;
        while (p < c.bytes + c.n) got.push_back(hangul_utf8_next(&p, c.bytes + c.n));
        EXPECT_EQ(got, c.cps) << c.bytes;
        EXPECT_EQ(p, c.bytes + c.n);
    }
}

namespace formats {
extern const char* const c_font_types;
}

TEST(ComposerHeader, DeclaresTheTypesAsThePlainLayoutWritesThem) {
    // Both guard the same declarations: they must be the same text.
    std::ifstream in(std::string(GLYPHED_SOURCE_DIR) + "/embedded/hangul_compose.h");
    std::string header((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(header.find(formats::c_font_types), std::string::npos);
}
