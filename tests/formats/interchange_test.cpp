// Real fonts from Debian packages that no one here wrote, checked with the
// peers' own tools: the console fonts with kbd's psfxtable, X11's BDF with
// bdftopcf and pcf2bdf, GNU Unifont's .hex line for line.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <map>

#include "helpers.h"

using namespace fmttest;
using formats::Format;

namespace {

const char* const consolefonts = "/usr/share/consolefonts";
const char* const unifont_hex = "/usr/share/unifont/unifont.hex";

void expect_same_glyphs(const formats::GlyphSet& a, const formats::GlyphSet& b, bool unicode) {
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    ASSERT_EQ(a.glyphs.size(), b.glyphs.size());
    for (size_t k = 0; k < a.glyphs.size(); k++) {
        ASSERT_EQ(a.glyphs[k].bits, b.glyphs[k].bits) << "glyph " << k;
        ASSERT_EQ(a.glyphs[k].code, b.glyphs[k].code) << "glyph " << k;
        if (unicode) {
            ASSERT_EQ(a.glyphs[k].unicode, b.glyphs[k].unicode) << "glyph " << k;
        }
    }
}

std::vector<uint8_t> write_as(const formats::GlyphSet& s, Format f, const std::string& name) {
    formats::WriteOptions o;
    o.name = name;
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(formats::write(s, f, o, &out, &error)) << name << ": " << error;
    return out;
}

// Every console font: read, written as PSF2, read back with the same
// bitmaps and table; and kbd's psfxtable finds the same table in both.
TEST(Interchange, ConsoleFontsToPsf2) {
    std::vector<std::string> names = listdir(consolefonts);
    if (names.empty() || !tool("psfxtable")) GTEST_SKIP() << "console-setup-linux or kbd missing";
    std::string dir = tempdir("consolefonts");
    size_t psf1 = 0, tables = 0;
    std::string script;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string path = std::string(consolefonts) + "/" + name;
        Format found;
        formats::GlyphSet src = read(slurp(path), name, &found);
        ASSERT_GT(src.width, 0) << src.font_name;
        psf1 += found == Format::psf1;
        tables += !src.registry.empty();
        std::vector<uint8_t> out = write_as(src, Format::psf2, name + ".psf");
        EXPECT_EQ(read(out).glyphs.size(), src.glyphs.size());
        expect_same_glyphs(src, read(out), true);
        std::string ours = dir + "/" + std::to_string(&name - names.data()) + ".psf";
        spit(ours, out);
        script += "zcat -f '" + path + "' > " + dir + "/src && psfxtable -i " + dir + "/src -ot " + dir +
                  "/a && psfxtable -i " + ours + " -ot " + dir + "/b && cmp -s " + dir + "/a " + dir +
                  "/b || echo '" + name + "' >> " + dir + "/differ\n";
    }
    EXPECT_GT(names.size(), 400u);
    EXPECT_GT(psf1, 100u);  // both versions are among them
    EXPECT_LT(psf1, names.size());
    EXPECT_GT(tables, 400u);
    spit(dir + "/check.sh", std::vector<uint8_t>(script.begin(), script.end()));
    ASSERT_TRUE(sh("sh " + dir + "/check.sh"));
    EXPECT_FALSE(exists(dir + "/differ"))
        << "psfxtable tables differ for:\n"
        << std::string(reinterpret_cast<const char*>(slurp(dir + "/differ").data()),
                       slurp(dir + "/differ").size());
    sh("rm -rf " + dir);
}

// The test's own reading of a BDF: codes in file order, and each code's
// bitmap on the font's cell.
struct PlainBdf {
    int w = 0, h = 0, xo = 0, yo = 0;
    std::vector<long> codes;
    std::map<long, std::vector<std::string>> cells;  // rows of '#' and '.'
};

PlainBdf plain_bdf(const std::string& path) {
    PlainBdf f;
    std::ifstream in(path);
    std::string line;
    long code = -1;
    int bw = 0, bh = 0, bx = 0, by = 0;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string key;
        ls >> key;
        if (key == "FONTBOUNDINGBOX") ls >> f.w >> f.h >> f.xo >> f.yo;
        if (key == "ENCODING") ls >> code, f.codes.push_back(code);
        if (key == "BBX") ls >> bw >> bh >> bx >> by;
        if (key == "BITMAP") {
            std::vector<std::string> cell(size_t(f.h), std::string(size_t(f.w), '.'));
            for (int r = 0; r < bh && std::getline(in, line); r++) {
                int y = (f.yo + f.h - 1) - (by + bh - 1 - r);
                for (int c = 0; c < bw; c++) {
                    int digit = std::stoi(line.substr(size_t(c / 4), 1), nullptr, 16);
                    int x = bx - f.xo + c;
                    if (digit >> (3 - c % 4) & 1 && x >= 0 && x < f.w && y >= 0 && y < f.h)
                        cell[size_t(y)][size_t(x)] = '#';
                }
            }
            f.cells[code] = cell;
        }
    }
    return f;
}

std::vector<std::string> cell_of(const formats::GlyphSet& s, const formats::Glyph& g) {
    std::vector<std::string> cell(size_t(s.height), std::string(size_t(s.width), '.'));
    for (int y = 0; y < s.height; y++)
        for (int x = 0; x < s.width; x++)
            if (formats::ink(s, g, x, y)) cell[size_t(y)][size_t(x)] = '#';
    return cell;
}

// KS X 1001 row/cell code of a UTF-8 character, through glibc's EUC-KR.
long ksc_code(const char* utf8) {
    iconv_t cd = iconv_open("EUC-KR", "UTF-8");
    char out[4] = {};
    char* in = const_cast<char*>(utf8);
    size_t inleft = strlen(utf8), outleft = sizeof out;
    char* o = out;
    iconv(cd, &in, &inleft, &o, &outleft);
    iconv_close(cd);
    return ((uint8_t(out[0]) << 8) | uint8_t(out[1])) - 0x8080;
}

// The Korean Gulim 16 and a Latin X11 font: read as the test itself reads
// them; written as BDF, through bdftopcf and pcf2bdf, and back unchanged.
TEST(Interchange, X11FontsThroughBdftopcf) {
    const char* fonts[] = {"/usr/share/fonts/X11/75dpi/gulim16.pcf.gz",
                           "/usr/share/fonts/X11/misc/6x13.pcf.gz"};
    if (!tool("pcf2bdf") || !tool("bdftopcf") || !exists(fonts[0]) || !exists(fonts[1]))
        GTEST_SKIP() << "xfonts-baekmuk, xfonts-base, xfonts-utils or pcf2bdf missing";
    std::string dir = tempdir("x11");
    for (const char* pcf : fonts) {
        SCOPED_TRACE(pcf);
        std::string bdf = dir + "/src.bdf";
        ASSERT_TRUE(sh("pcf2bdf -o " + bdf + " " + pcf));
        PlainBdf plain = plain_bdf(bdf);
        formats::GlyphSet s = read(slurp(bdf));
        ASSERT_EQ(s.width, plain.w) << s.font_name;
        ASSERT_EQ(s.height, plain.h);
        ASSERT_EQ(s.glyphs.size(), plain.codes.size());
        for (size_t k = 0; k < s.glyphs.size(); k++) {
            ASSERT_EQ(s.glyphs[k].code, plain.codes[k]);
            ASSERT_EQ(cell_of(s, s.glyphs[k]), plain.cells[plain.codes[k]]) << "code " << plain.codes[k];
        }
        bool korean = strstr(pcf, "gulim") != nullptr;
        if (korean) {
            EXPECT_EQ(s.glyphs.size(), 8226u);
            EXPECT_EQ(s.registry, "KSC5601.1987");
            EXPECT_EQ(s.encoding, "0");
            // A handful of syllables and symbols: their codes are there, with ink.
            for (const char* ch : {"가", "한", "글", "힝", "●"}) {
                long code = ksc_code(ch);
                auto g = std::find_if(s.glyphs.begin(), s.glyphs.end(),
                                      [code](auto& x) { return x.code == code; });
                ASSERT_NE(g, s.glyphs.end()) << ch;
                EXPECT_EQ(cell_of(s, *g), plain.cells[code]) << ch;
                EXPECT_NE(std::count(g->bits.begin(), g->bits.end(), 0), long(g->bits.size())) << ch;
            }
            // As PSF, the codes become Unicode through the C library's EUC-KR.
            formats::GlyphSet psf = read(write_as(s, Format::psf2, "k.psf"));
            ASSERT_EQ(psf.glyphs.size(), s.glyphs.size());
            size_t ga = size_t(
                std::find_if(s.glyphs.begin(), s.glyphs.end(), [](auto& x) { return x.code == 0x3021; }) -
                s.glyphs.begin());
            EXPECT_EQ(psf.glyphs[ga].code, 0xAC00);
            EXPECT_EQ(psf.glyphs[ga].bits, s.glyphs[ga].bits);
        }
        // Through the X tools and back: the same bitmaps and codes.
        spit(dir + "/ours.bdf", write_as(s, Format::bdf, "ours.bdf"));
        ASSERT_TRUE(sh("bdftopcf -o " + dir + "/ours.pcf " + dir + "/ours.bdf"));
        ASSERT_TRUE(sh("pcf2bdf -o " + dir + "/back.bdf " + dir + "/ours.pcf"));
        formats::GlyphSet back = read(slurp(dir + "/back.bdf"));
        expect_same_glyphs(s, back, false);
        EXPECT_EQ(back.registry, s.registry);
    }
    sh("rm -rf " + dir);
}

// A set without codes (a glyph-set file's) goes to BDF numbered, from
// --first or 0, so bdftopcf finds its glyphs and pcf2bdf reads the PCF;
// the other formats found by code number it the same way.
TEST(Interchange, UncodedSetNumberedForTheXTools) {
    if (!tool("bdftopcf") || !tool("pcf2bdf")) GTEST_SKIP() << "xfonts-utils or pcf2bdf missing";
    std::string dir = tempdir("uncoded");
    formats::GlyphSet s = pattern(8, 16, 3, false);
    for (int32_t first : {-1, 0x20}) {
        SCOPED_TRACE(first);
        int32_t want = first < 0 ? 0 : first;
        formats::WriteOptions o;
        o.first = first;
        std::vector<uint8_t> bdf;
        std::string error;
        ASSERT_TRUE(formats::write(s, Format::bdf, o, &bdf, &error)) << error;
        spit(dir + "/u.bdf", bdf);
        ASSERT_TRUE(sh("bdftopcf -o " + dir + "/u.pcf " + dir + "/u.bdf 2>" + dir + "/warn.txt && pcf2bdf -o " +
                       dir + "/back.bdf " + dir + "/u.pcf"));
        EXPECT_TRUE(slurp(dir + "/warn.txt").empty()) << "bdftopcf warned";
        formats::GlyphSet back = read(slurp(dir + "/back.bdf"));
        ASSERT_EQ(back.glyphs.size(), s.glyphs.size()) << back.font_name;
        for (size_t k = 0; k < s.glyphs.size(); k++) {
            EXPECT_EQ(back.glyphs[k].code, want + int32_t(k));
            EXPECT_EQ(back.glyphs[k].bits, s.glyphs[k].bits);
        }
        for (Format f : {Format::hex, Format::otb, Format::c}) {
            std::vector<uint8_t> out;
            ASSERT_TRUE(formats::write(s, f, o, &out, &error)) << formats::format_word(f) << ": " << error;
            formats::GlyphSet other = read(out, std::string("u.") + formats::format_word(f));
            ASSERT_EQ(other.glyphs.size(), s.glyphs.size()) << formats::format_word(f) << ": " << other.font_name;
            EXPECT_EQ(other.glyphs[2].code, want + 2) << formats::format_word(f);
        }
    }
    sh("rm -rf " + dir);
}

// All of GNU Unifont: .hex to BDF and back to .hex, identical line for line;
// hex2bdf's BDF of it reads as the same glyphs.
TEST(Interchange, UnifontHexThroughBdf) {
    std::vector<uint8_t> hex = slurp(unifont_hex);
    if (hex.empty()) GTEST_SKIP() << "unifont missing";
    formats::GlyphSet s = read(hex);
    ASSERT_EQ(s.glyphs.size(), 57086u) << s.font_name;
    std::vector<uint8_t> bdf = write_as(s, Format::bdf, "u.bdf");
    formats::GlyphSet mid = read(bdf);
    std::vector<uint8_t> again = write_as(mid, Format::hex, "u.hex");
    EXPECT_TRUE(again == hex);
    // A fault deep in a large file (read in parts) is told by its own line.
    auto line_start = [](const std::vector<uint8_t>& d, long line) {
        size_t at = 0;
        for (long k = 1; k < line; k++)
            at = size_t(std::find(d.begin() + long(at), d.end(), '\n') - d.begin()) + 1;
        return at;
    };
    for (auto [bytes, line] : {std::pair{hex, 40000L}, {bdf, 700001L}}) {
        std::vector<uint8_t> bad = bytes;
        size_t at = line_start(bad, line);
        bad[at] = '%';
        bad[at + 1] = '%';
        formats::GlyphSet s2;
        std::string error;
        EXPECT_FALSE(formats::read_any(bad.data(), bad.size(), {}, &s2, &error));
        EXPECT_NE(error.find("line " + std::to_string(line) + ":"), std::string::npos) << error;
    }
    if (tool("hex2bdf")) {
        std::string dir = tempdir("unifont");
        ASSERT_TRUE(sh(std::string("hex2bdf ") + unifont_hex + " > " + dir + "/ref.bdf"));
        formats::GlyphSet ref = read(slurp(dir + "/ref.bdf"));
        ASSERT_EQ(ref.glyphs.size(), s.glyphs.size()) << ref.font_name;
        for (size_t k = 0; k < s.glyphs.size(); k++) {
            ASSERT_EQ(ref.glyphs[k].code, s.glyphs[k].code);
            ASSERT_EQ(ref.glyphs[k].bits, s.glyphs[k].bits) << "code " << s.glyphs[k].code;
        }
        sh("rm -rf " + dir);
    }
}

}  // namespace
