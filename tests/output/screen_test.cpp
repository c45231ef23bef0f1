// Strings drawn on the real screen with the committed fonts, compared
// pixel for pixel with Unifont's own glyphs (Latin, code page 437 and
// Johab symbols) and with the glyphs handed to the connector (syllables).
#include <iconv.h>

#include "output_fixture.h"

using namespace outtest;

namespace {

const Unifont& unifont() {
    static Unifont u;
    static bool ok = u.load();
    EXPECT_TRUE(ok) << "needs /usr/share/unifont/unifont.hex";
    return u;
}

uint32_t iconv_one(const char* from, const uint8_t* bytes, size_t n) {
    iconv_t cd = iconv_open("UTF-32LE", from);
    if (cd == iconv_t(-1)) return 0;
    char in[2];
    memcpy(in, bytes, n);
    uint8_t out[8] = {};
    char *ip = in, *op = reinterpret_cast<char*>(out);
    size_t il = n, ol = sizeof out;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == size_t(-1) || ol != 4) return 0;
    return uint32_t(out[0]) | uint32_t(out[1]) << 8 | uint32_t(out[2]) << 16 | uint32_t(out[3]) << 24;
}

// The 16 x 16 glyphs string output hands the connector for text at (x, y),
// with their places; what they hold is the compose tests' concern, that
// they reach the screen whole and in place is this file's.
std::vector<Drawn> handed16(const char* text, int16_t x, int16_t y) {
    hputfont_t *han = _CW->hputfont, *eng = _CW->eputfont;
    _CW->hputfont = &rec16;
    _CW->eputfont = &rec8;
    drawn16.clear();
    hputspxy(x, y, text);
    _CW->hputfont = han;
    _CW->eputfont = eng;
    return drawn16;
}

class OnScreen : public Output {
  protected:
    void SetUp() override {
        Output::SetUp();
        real_fonts();
    }
};

}  // namespace

TEST_F(OnScreen, AsciiMatchesUnifont) {
    // 95 characters wrap after 80; a copy at an odd x shifts every byte
    std::string text;
    for (int c = 0x20; c < 0x7F; ++c) text += char(c);
    hputspxy(0, 0, text.c_str());
    hputspxy(3, 100, text.substr(0, 79).c_str());
    hputspxy(3, 120, text.substr(79).c_str());
    Screen s;
    int bad = 0;
    for (int k = 0; k < 95; ++k) {
        std::vector<uint8_t> g = unifont().narrow(uint32_t(0x20 + k));
        bad += diff_glyph(s, k % 80 * 8, k / 80 * 16, g.data(), 8);
        bad += diff_glyph(s, 3 + k % 79 * 8, 100 + k / 79 * 20, g.data(), 8);
    }
    EXPECT_EQ(bad, 0);
}

TEST_F(OnScreen, CodePage437UpperHalf) {
    int bad = 0, compared = 0;
    for (int c = 0x80; c <= 0xFF; ++c) {
        uint8_t b = uint8_t(c);
        uint32_t cp = iconv_one("CP437", &b, 1);
        auto it = unifont().glyphs.find(cp);
        if (!cp || it == unifont().glyphs.end() || it->second.width != 8) continue;
        int x = (c - 0x80) % 64 * 9 + 5, y = (c - 0x80) / 64 * 20 + 40;
        ASSERT_EQ(_eputchpxy(b, int16_t(x), int16_t(y)), 0);
        bad += diff_glyph(Screen(), x, y, unifont().narrow(cp).data(), 8);
        ++compared;
    }
    EXPECT_GT(compared, 100);
    EXPECT_EQ(bad, 0);
}

TEST_F(OnScreen, JohabSymbolsMatchUnifont) {
    // every column of two symbol rows, as one string that wraps
    for (uint8_t lead : {0xD9, 0xDC}) {
        _hclrscr(0, 0, 640, 400, 0);
        std::string text;
        for (int col = 0; col < 188; ++col) {
            text += char(lead);
            text += char(col < 78 ? 0x31 + col : 0x43 + col);
        }
        hputspxy(0, 0, text.c_str());
        Screen s;
        int bad = 0, compared = 0;
        for (int col = 0; col < 188; ++col) {
            uint8_t code[2] = {lead, uint8_t(text[size_t(2 * col + 1)])};
            uint32_t cp = iconv_one("JOHAB", code, 2);
            auto it = unifont().glyphs.find(cp);
            int x = col % 40 * 16, y = col / 40 * 16;
            if (!cp || it == unifont().glyphs.end()) {
                bad += !blank(s, x, y, 16, 16);
                continue;
            }
            bad += diff_glyph(s, x, y, unifont().cell(cp).data(), 16);
            ++compared;
        }
        EXPECT_GT(compared, 50) << std::hex << int(lead);
        EXPECT_EQ(bad, 0) << std::hex << int(lead);
    }
}

TEST_F(OnScreen, SyllablesAreTheirComposedGlyphs) {
    const char* text = "글리프 편집기, 한글 출력: 가각갂 뷁쾅힣 의귀"_jh;
    std::vector<Drawn> han = handed16(text, 5, 20);
    ASSERT_EQ(han.size(), 18u);
    hputspxy(5, 20, text);
    Screen s;
    int x = 5, bad = 0;
    size_t k = 0;
    for (const uint8_t* p = (const uint8_t*)text; *p;) {
        if (*p >= 0x80) {
            EXPECT_EQ(han[k].x, x);
            EXPECT_EQ(han[k].y, 20);
            bad += diff_glyph(s, x, 20, han[k++].glyph.data(), 16);
            p += 2, x += 16;
        } else {
            bad += diff_glyph(s, x, 20, unifont().narrow(*p).data(), 8);
            p += 1, x += 8;
        }
    }
    EXPECT_EQ(bad, 0);
    // and they look like Unifont's own syllables
    int close = 0;
    for (const char* w : {"한"_jh, "글"_jh, "가"_jh}) {
        _hclrscr(0, 0, 640, 400, 0);
        hputspxy(0, 0, w);
        close +=
            diff_glyph(Screen(), 0, 0,
                       unifont().cell(johab::to_unicode(uint16_t(uint8_t(w[0]) << 8 | uint8_t(w[1])))).data(),
                       16) <= 4;
    }
    EXPECT_EQ(close, 3);
}

TEST_F(OnScreen, ReverseInvertsTheWholeCell) {
    std::vector<uint8_t> eng(_CW->ENG, _CW->ENG + 2048);
    std::vector<uint8_t> a = unifont().narrow('A'), han = handed16("한"_jh, 16, 16).at(0).glyph;
    hsetreverse(1);
    hputspxy(8, 16, "A한"_jh);
    Screen s;
    for (uint8_t& b : a) b = uint8_t(~b);
    for (uint8_t& b : han) b = uint8_t(~b);
    EXPECT_EQ(diff_glyph(s, 8, 16, a.data(), 8), 0);
    EXPECT_EQ(diff_glyph(s, 16, 16, han.data(), 16), 0);
    EXPECT_EQ(std::vector<uint8_t>(_CW->ENG, _CW->ENG + 2048), eng);
    EXPECT_TRUE(blank(s, 0, 0, 640, 16));
}
