// Alt+P: the preview of a jamo set is the text the library draws from the
// same font as a file, at every size; a Latin set is the Latin font; a
// character with no glyph is an empty box.
#include <gtest/gtest.h>

#include <iconv.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "../formats/helpers.h"
#include "library_start.h"
#include "machine.h"
#include "areas.h"
#include "commands.h"
#include "main_file.h"
#include "main_jamo.h"
#include "main_preview.h"
#include "main_ring.h"
#include "main_undo.h"
#include "screen.h"

namespace {

std::vector<uint8_t> screen() {
    std::vector<uint8_t> s(size_t(pc::screen_w) * pc::screen_h);
    pc::screen_bitmap(s.data());
    return s;
}

// Rows [y0, y1) of the screen.
std::vector<uint8_t> rows(const std::vector<uint8_t>& s, int y0, int y1) {
    return std::vector<uint8_t>(s.begin() + long(y0) * pc::screen_w, s.begin() + long(y1) * pc::screen_w);
}

// One machine a process, as on the PC: the library comes up once.
void start() {
    static bool up = false;
    if (!up) libstart::boot();
    up = true;
    // A new set each test; the last one's (maybe of another heap) stays where it is.
    undo_reset();
    head = refer = nullptr;
}

// A set of the file's glyphs (w x 16, w of 8 or 16) in the ring.
void setfromfile(const std::vector<uint8_t>& file, int w) {
    total = 0;
    pnum = 1;
    int n = int(file.size()) / (2 * w);
    ASSERT_TRUE(newset(int16_t(w), 16, int16_t(n)));
    for (int k = 0; k < n; k++) {
        uint8_t* b = walk(int16_t(k + 1))->image;
        int per = b[6] | b[7] << 8;  // bytes a row; phase 0
        for (int r = 0; r < 16; r++)
            memcpy(b + 8 + r * per, &file[size_t(k * 2 * w + r * w / 8)], size_t(w / 8));
    }
}

// The text as the library draws it with the fonts of the window, at the
// preview's places: 1x, 2x and 4x, one line each.
void reference(const char* text) {
    hsolidbarpxy(0, 0, _CW->width - 1, _CW->height - 1, 0);
    int y = PREVIEW_Y;
    for (int mag : {1, 2, 4}) {
        hputfont_t *hf = _CW->hputfont, *ef = _CW->eputfont;
        if (mag > 1) _CW->hputfont = &_hputfont16nx16m, _CW->eputfont = &_hputfont8nx16m;
        hsetenlarge(int16_t(mag), int16_t(mag));
        hputspxy(0, int16_t(y), text);
        _CW->hputfont = hf, _CW->eputfont = ef;
        hsetenlarge(1, 1);
        y += 16 * mag + 8;
    }
}

const int text_end = PREVIEW_Y + 16 + 8 + 32 + 8 + 64;

TEST(Preview, JamoSetIsTheLibrarysTextFromTheFile) {
    start();
    std::vector<uint8_t> han = fmttest::slurp(GLYPHED_SOURCE_DIR "/fonts/HANKOP.FNT"),
                         eng = fmttest::slurp(GLYPHED_SOURCE_DIR "/fonts/ENGKOP.FNT");
    ASSERT_EQ(han.size(), 12224u);
    registerengfont(eng.data());
    setfromfile(han, 16);
    ASSERT_EQ(previewkind(), PREVIEW_JAMO);
    // No Hangul font of the window's own: what shows is the set's.
    registerhanfont(nullptr);
    const char* text = "똠방각하 ㄱㅏ 힣 Az"_jh;
    ASSERT_TRUE(previewshow(text));
    std::vector<uint8_t> shown = screen();
    EXPECT_EQ(_CW->HAN1, nullptr);  // the window's fonts are given back
    // A slot of its own: the editor run by an earlier test of this process took slot 1.
    ASSERT_EQ(loadhanfont(5, GLYPHED_SOURCE_DIR "/fonts/HANKOP.FNT", &_hinfo10x4x4), 0);
    reference(text);
    std::vector<uint8_t> want = screen();
    EXPECT_EQ(rows(shown, PREVIEW_Y, text_end), rows(want, PREVIEW_Y, text_end));
    long ink = 0;
    for (uint8_t p : rows(want, PREVIEW_Y, text_end)) ink += p;
    EXPECT_GT(ink, 1000);
}

TEST(Preview, LatinSetIsTheLatinFont) {
    start();
    std::vector<uint8_t> eng = fmttest::slurp(GLYPHED_SOURCE_DIR "/fonts/ENGKOP.FNT"),
                         egr = fmttest::slurp(GLYPHED_SOURCE_DIR "/fonts/EGRKOP.FNT");
    std::vector<uint8_t> both = eng;
    both.insert(both.end(), egr.begin(), egr.end());
    // Upside down, so that no glyph is the window's own.
    for (size_t g = 0; g < both.size(); g += 16)
        std::reverse(both.begin() + long(g), both.begin() + long(g + 16));
    libstart::register_host_fonts();
    engfont_t own = _CW->ENG;
    setfromfile(both, 8);
    ASSERT_EQ(previewkind(), PREVIEW_LATIN);
    const char* text = "Quick brown fox, 0123 ~!";
    ASSERT_TRUE(previewshow(text));
    std::vector<uint8_t> shown = screen();
    EXPECT_EQ(_CW->ENG, own);
    registerengfont(both.data());
    reference(text);
    EXPECT_EQ(rows(shown, PREVIEW_Y, text_end), rows(screen(), PREVIEW_Y, text_end));
}

// A symbol code with no symbol font: the box, 14 x 14 inside its cell.
TEST(Preview, MissingGlyphIsAnEmptyBox) {
    start();
    libstart::register_host_fonts();
    std::vector<uint8_t> han = fmttest::slurp(GLYPHED_SOURCE_DIR "/fonts/HANKOP.FNT");
    setfromfile(han, 16);
    _CW->KSS = nullptr;  // an earlier run's in this process may be left
    const char text[] = {char(0xD9), char(0x31), 0};
    ASSERT_TRUE(previewshow(text));
    std::vector<uint8_t> s = screen();
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            bool edge = (x == 1 || x == 14 || y == 1 || y == 14) && x >= 1 && x <= 14 && y >= 1 && y <= 14;
            EXPECT_EQ(s[size_t(PREVIEW_Y + y) * pc::screen_w + size_t(x)], edge) << x << "," << y;
        }
}

// A font with codes, loaded as the editor loads it: each character of the
// preview at 1x, 2x and 4x is the source's glyph for its code point, pixel
// for pixel, found here by the font's own codes (KS X 1001 through iconv).
struct CodedCase {
    const char* what;
    std::string font;     // made by the command, or the file itself
    std::string command;  // "" for none
    const char* text;     // Johab
    int chars;            // characters of the text, all the cell's width
};

void coded_preview(const CodedCase& c) {
    start();
    std::string dir = fmttest::tempdir("preview-coded"), font = c.font;
    if (!c.command.empty()) {
        font = dir + "/font.bdf";
        ASSERT_TRUE(fmttest::sh(c.command + " " + font));
    }
    formats::GlyphSet src = fmttest::read(fmttest::slurp(font));
    ASSERT_GT(src.width, 0) << src.font_name;
    char old[4096];
    ASSERT_TRUE(getcwd(old, sizeof old));
    ASSERT_EQ(chdir(dir.c_str()), 0);
    fmttest::sh("cp " + font + " " + dir + "/font.in");
    int16_t loaded = loadset("font.in");
    ASSERT_EQ(chdir(old), 0);
    ASSERT_EQ(loaded, LOAD_OK);
    ASSERT_EQ(previewkind(), PREVIEW_CODED);
    ASSERT_TRUE(previewshow(c.text));
    std::vector<uint8_t> s = screen();
    bool ks = src.registry.rfind("KSC5601", 0) == 0;
    iconv_t cd = iconv_open("EUC-KR", "UTF-32LE");
    int w = src.width, h = src.height, y0 = PREVIEW_Y;
    size_t at = 0;
    const char* t = c.text;
    for (int mag : {1, 2, 4}) {
        at = 0;
        for (int k = 0; k < c.chars; k++) {
            uint8_t b0 = uint8_t(t[at]);
            bool two = b0 >= 0x80;
            uint32_t cp = two ? johab::to_unicode(uint16_t(b0 << 8 | uint8_t(t[at + 1]))) : b0;
            at += two ? 2 : 1;
            int32_t code = int32_t(cp);
            if (ks) {
                char in[4] = {char(cp), char(cp >> 8), 0, 0}, out[4];
                char *ip = in, *op = out;
                size_t il = 4, ol = 4;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                code = iconv(cd, &ip, &il, &op, &ol) == size_t(-1)
                           ? -1  // 똠: not in KS X 1001
                           : (uint8_t(out[0]) << 8 | uint8_t(out[1])) - 0x8080;
            }
            const formats::Glyph* g = nullptr;
            for (size_t i = 0; i < src.glyphs.size() && i < 32767 && !g; i++)  // what the editor holds
                if (src.glyphs[i].code == code) g = &src.glyphs[i];
            int x0 = k * w * mag;
            for (int r = 0; r < h; r++)
                for (int col = 0; col < w; col++) {
                    bool want = g ? formats::ink(src, *g, col, r) : false;
                    for (int d = 0; d < mag * mag; d++) {
                        int px = x0 + col * mag + d % mag, py = y0 + r * mag + d / mag;
                        bool want_here = g ? want
                                           : (col >= 1 && col <= 14 && (r == 1 || r == 14)) ||
                                                 ((col == 1 || col == 14) && r >= 1 && r <= 14);
                        ASSERT_EQ(s[size_t(py) * pc::screen_w + size_t(px)], want_here)
                            << c.what << " " << mag << "x char " << k << " at " << col << "," << r;
                    }
                }
        }
        y0 += h * mag + 8;
    }
    iconv_close(cd);
    fmttest::sh("rm -rf " + dir);
}

TEST(Preview, CodedSetsShowTheSourceGlyphs) {
    const CodedCase cases[] = {
        {"Baekmuk Gulim 16", "", "pcf2bdf /usr/share/fonts/X11/75dpi/gulim16.pcf.gz -o", "가힝똠방각하"_jh,
         6},  // 똠: a box
        // Its first 32767 glyphs: the compatibility jamo but no syllables (한 is a box).
        {"Unifont", "/usr/share/unifont/unifont.hex", "", "ㄱㅎ한"_jh, 3},
    };
    for (const CodedCase& c : cases) coded_preview(c);
}

}  // namespace
