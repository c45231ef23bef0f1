// Two-byte characters through the recording connector: set selection,
// the symbol and graphic columns, hanja numbering, not-found paths, hooks.
#include "output_fixture.h"

using namespace outtest;

namespace {

// A Hangul font whose every jamo glyph names its set and index: initial
// glyphs use bytes 0-1, medial 2-3, final 4-5 (set + 1, index), so the OR
// of a composed syllable shows exactly which three glyphs were taken.
struct TaggedHan {
    uint8_t han1[10 * 19 * 32] = {}, han2[4 * 21 * 32] = {}, han3[4 * 27 * 32] = {};
    linkedin_hanfont_t font{han1, han2, han3, _fontindex10x4x4};
    TaggedHan() {
        auto tag = [](uint8_t* block, int sets, int n, int byte) {
            for (int s = 0; s < sets; ++s)
                for (int k = 1; k <= n; ++k) {
                    uint8_t* g = block + (s * n + k - 1) * 32;
                    g[byte] = uint8_t(s + 1);
                    g[byte + 1] = uint8_t(k);
                }
        };
        tag(han1, 10, 19, 0);
        tag(han2, 4, 21, 2);
        tag(han3, 4, 27, 4);
    }
};

// Glyph g of a 16 x 16 font tagged with g + 1 in its first two bytes.
std::vector<uint8_t> tagged16(int glyphs) {
    std::vector<uint8_t> f(size_t(glyphs) * 32);
    for (int g = 0; g < glyphs; ++g) {
        f[size_t(g) * 32] = uint8_t((g + 1) >> 8);
        f[size_t(g) * 32 + 1] = uint8_t(g + 1);
    }
    return f;
}
int tag_of(const Drawn& d) { return (d.glyph[0] << 8 | d.glyph[1]) - 1; }

uint16_t code_of(const char* jh) { return uint16_t(uint8_t(jh[0]) << 8 | uint8_t(jh[1])); }

class Compose : public Output {
  protected:
    TaggedHan han;
    void SetUp() override {
        Output::SetUp();
        record();
        registerhanfont(&han.font);
    }
    int put(uint16_t code, int x = 40, int y = 32) {
        return _hputch16x16(uint8_t(code >> 8), uint8_t(code), int16_t(x), int16_t(y));
    }
};

}  // namespace

TEST_F(Compose, SetSelectionPerSyllable) {
    // code; initial (set, index), medial (set, index), final (set, index); -1 = no glyph
    struct Case {
        uint16_t code;
        int is, ii, ms, mi, fs, fi;
    } cases[] = {
        {0x8861, 0, 1, 0, 1, -1, 0},   // 가
        {0x8862, 5, 1, 2, 1, 0, 1},    // 각
        {0xB5A1, 1, 12, 1, 9, -1, 0},  // 오
        {0x8841, 1, 1, -1, 0, -1, 0},  // ㄱ alone
        {0x8461, -1, 0, 1, 1, -1, 0},  // ㅏ alone
        {0x8442, -1, 0, -1, 0, 3, 1},  // final ㄱ alone
        {code_of("쾅"_jh), 8, 16, 2, 10, 0, 21},
        {code_of("뷁"_jh), 9, 8, 3, 16, 2, 9},
        {code_of("의"_jh), 3, 12, 1, 20, -1, 0},
        {code_of("귀"_jh), 4, 1, 0, 17, -1, 0},
        {code_of("힣"_jh), 5, 19, 3, 21, 1, 27},
    };
    for (const Case& c : cases) {
        drawn16.clear();
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        ASSERT_EQ(put(c.code), 0);
        ASSERT_EQ(drawn16.size(), 1u);
        const std::vector<uint8_t>& g = drawn16[0].glyph;
        EXPECT_EQ(g[0] - 1, c.is);
        EXPECT_EQ(g[1], c.ii);
        EXPECT_EQ(g[2] - 1, c.ms);
        EXPECT_EQ(g[3], c.mi);
        EXPECT_EQ(g[4] - 1, c.fs);
        EXPECT_EQ(g[5], c.fi);
        for (int k = 6; k < 32; ++k) EXPECT_EQ(g[size_t(k)], 0) << k;
    }
}

TEST_F(Compose, BlankSyllableNeedsNoFont) {
    registerhanfont(nullptr);
    EXPECT_EQ(put(0x8441), 0);
    ASSERT_EQ(drawn16.size(), 1u);
    EXPECT_EQ(drawn16[0].glyph, std::vector<uint8_t>(32, 0));
    EXPECT_EQ(put(0x8861), -1);  // 가 needs the initial sets
    EXPECT_EQ(drawn16.size(), 1u);
}

TEST_F(Compose, MissingJamoBlockIsNotFound) {
    _CW->HAN3 = nullptr;
    EXPECT_EQ(put(0x8861), 0);   // 가 has no final
    EXPECT_EQ(put(0x8862), -1);  // 각 has
    _CW->fontindex = nullptr;
    EXPECT_EQ(put(0x8861), -1);
}

TEST_F(Compose, InvalidFieldsAreNotFound) {
    // medial 8; initial 23 and 30 (lead bytes just past the symbol/hanja
    // ranges); initial 0; final 18; medial 0
    for (uint16_t code : {0x8901, 0xDF41, 0xFA41, 0x8061, 0x8872, 0x8801}) {
        EXPECT_EQ(put(code), -1) << std::hex << code;
    }
    EXPECT_TRUE(drawn16.empty());
}

TEST_F(Compose, GraphicCodes) {
    std::vector<uint8_t> hgr = tagged16(128);
    _CW->HGR = hgr.data();
    struct {
        uint8_t c2;
        int glyph;
    } cases[] = {{0x80, 0}, {0x7F, 0}, {0x00, 0}, {0xA5, 0x25}, {0xFF, 127}};
    for (auto c : cases) {
        drawn16.clear();
        ASSERT_EQ(_hputch16x16(0xD4, c.c2, 0, 0), 0);
        EXPECT_EQ(tag_of(drawn16.at(0)), c.glyph) << std::hex << int(c.c2);
    }
    _CW->HGR = nullptr;
    EXPECT_EQ(_hputch16x16(0xD4, 0x80, 0, 0), -1);
}

TEST_F(Compose, SymbolColumns) {
    std::vector<uint8_t> kss = tagged16(1128);
    _CW->KSS = kss.data();
    struct {
        uint8_t c1, c2;
        int glyph;  // -1: not found
    } cases[] = {
        {0xD9, 0x31, 0},   {0xD9, 0x7E, 77},   {0xD9, 0x91, 78}, {0xD9, 0xFE, 187},
        {0xDA, 0x31, 188}, {0xDE, 0xFE, 1127}, {0xD9, 0x7F, 60}, {0xD9, 0x6D, 60},
        {0xD9, 0x90, 77},  {0xD9, 0x30, -1},   {0xD9, 0xFF, -1}, {0xDB, 0x00, -1},
    };
    for (auto c : cases) {
        drawn16.clear();
        int r = _hputch16x16(c.c1, c.c2, 0, 0);
        SCOPED_TRACE(testing::Message() << std::hex << int(c.c1) << " " << int(c.c2));
        if (c.glyph < 0) {
            EXPECT_EQ(r, -1);
            EXPECT_TRUE(drawn16.empty());
        } else {
            ASSERT_EQ(r, 0);
            EXPECT_EQ(tag_of(drawn16.at(0)), c.glyph);
        }
    }
    _CW->KSS = nullptr;
    EXPECT_EQ(_hputch16x16(0xD9, 0x31, 0, 0), -1);
}

namespace {
std::vector<int> hanja_asked;
void hanja(uint8_t* glyph, uint16_t number, int16_t size) {
    hanja_asked.push_back(number);
    EXPECT_EQ(size, 32);
    glyph[31] = 0x5A;
}
}  // namespace

TEST_F(Compose, HanjaNumbering) {
    EXPECT_EQ(_hputch16x16(0xE0, 0x31, 0, 0), -1);  // no hanja source
    __hputhanja = hanja;
    hanja_asked.clear();
    EXPECT_EQ(_hputch16x16(0xE0, 0x31, 0, 0), 0);
    EXPECT_EQ(_hputch16x16(0xF9, 0xFE, 0, 0), 0);
    EXPECT_EQ(_hputch16x16(0xE1, 0x7F, 0, 0), 0);
    EXPECT_EQ(_hputch16x16(0xE0, 0x30, 0, 0), -1);  // no column
    EXPECT_EQ(hanja_asked, (std::vector<int>{0, 4887, 188 + 60}));
    ASSERT_EQ(drawn16.size(), 3u);
    std::vector<uint8_t> want(32, 0);
    want[31] = 0x5A;
    EXPECT_EQ(drawn16[0].glyph, want);
}

namespace {
int nocode_result;
std::vector<std::vector<int>> nocode_calls;
int16_t nocode(uint8_t c1, uint8_t c2, uint8_t* glyph, int16_t w, int16_t h) {
    nocode_calls.push_back({c1, c2, w, h});
    for (int k = 0; k < w * h / 8; ++k) glyph[k] = uint8_t(0x0F);
    return int16_t(nocode_result);
}
std::vector<std::vector<int>> putch_calls;
void putch(window_t* w, uint8_t code, int16_t x, int16_t y) {
    EXPECT_EQ(w, _CW);
    putch_calls.push_back({code, x, y});
}
}  // namespace

TEST_F(Compose, NoCodeHookSuppliesTheGlyph) {
    _hooknocode = nocode;
    nocode_calls.clear();
    nocode_result = -1;
    EXPECT_EQ(put(0x8901), -1);
    EXPECT_TRUE(drawn16.empty());
    nocode_result = 0;
    hsetreverse(1);  // the hook's glyph takes the attributes too
    EXPECT_EQ(put(0x8901), 0);
    ASSERT_EQ(drawn16.size(), 1u);
    EXPECT_EQ(drawn16[0].glyph, std::vector<uint8_t>(32, 0xF0));
    EXPECT_EQ(nocode_calls, (std::vector<std::vector<int>>{{0x89, 0x01, 16, 16}, {0x89, 0x01, 16, 16}}));
}

TEST_F(Compose, PutchHookSeesBothBytes) {
    _hookputch = putch;
    putch_calls.clear();
    _CW->charspace = 12;  // the second call is 8 to the right regardless
    EXPECT_EQ(put(0x8861, 100, 20), 0);
    EXPECT_EQ(put(0x8901, 100, 20), -1);  // nothing drawn, no hook
    EXPECT_EQ(putch_calls, (std::vector<std::vector<int>>{{0x88, 100, 20}, {0x61, 108, 20}}));
}

TEST_F(Compose, EveryModernSyllableTakesTheSetsOfTheTable) {
    // The reference: each syllable's jamo by Unicode's own order, and the
    // selection table of the 10/4/4 layout as written down for it (rows
    // without and with a final; column 0 is the fill).
    static const int initial_set[2][22] = {
        {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 3, 3, 1, 2, 4, 4, 4, 2, 1, 3, 0},
        {6, 5, 5, 5, 5, 5, 5, 5, 5, 6, 8, 8, 8, 6, 7, 9, 9, 9, 7, 6, 9, 5}};  // by medial
    static const int medial_set[2][20] = {
        {1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1},
        {3, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 3, 3, 3}};  // by initial
    static const int final_set[22] = {3, 0, 2, 0, 2, 1, 2, 1, 2, 3, 0, 2, 1, 3, 3, 1, 2, 1, 3, 3, 1, 1};
    int wrong = 0;
    for (uint32_t cp = 0xAC00; cp <= 0xD7A3; ++cp) {
        int s = int(cp - 0xAC00), i = s / 588 + 1, m = s / 28 % 21 + 1, f = s % 28, r = f != 0;
        std::vector<uint8_t> want(32, 0);
        want[0] = uint8_t(initial_set[r][m] + 1), want[1] = uint8_t(i);
        want[2] = uint8_t(medial_set[r][i] + 1), want[3] = uint8_t(m);
        if (f) want[4] = uint8_t(final_set[m] + 1), want[5] = uint8_t(f);
        drawn16.clear();
        put(johab::from_unicode(cp));
        bool ok = drawn16.size() == 1 && drawn16[0].glyph == want;
        if (!ok && ++wrong <= 5) ADD_FAILURE() << "U+" << std::hex << cp;
    }
    EXPECT_EQ(wrong, 0);
}
