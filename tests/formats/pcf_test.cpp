// PCF read directly against pcf2bdf's BDF of the same font: every PCF font
// Debian's packages put here, and every byte order, bit order, padding and
// scan unit bdftopcf writes.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "helpers.h"

using namespace fmttest;
using formats::Format;

namespace {

bool tool(const char* name) { return sh(std::string("command -v ") + name + " >/dev/null 2>&1"); }

// The same font: what a BDF says, glyph by glyph.
void expect_same_font(const formats::GlyphSet& a, const formats::GlyphSet& b, bool properties = true) {
    EXPECT_EQ(a.font_name, b.font_name);
    EXPECT_EQ(a.point, b.point);
    EXPECT_EQ(a.xres, b.xres);
    EXPECT_EQ(a.yres, b.yres);
    if (properties) {
        EXPECT_EQ(a.properties, b.properties);
    }
    EXPECT_EQ(a.registry, b.registry);
    EXPECT_EQ(a.encoding, b.encoding);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    EXPECT_EQ(a.xoff, b.xoff);
    EXPECT_EQ(a.descent, b.descent);
    ASSERT_EQ(a.glyphs.size(), b.glyphs.size());
    for (size_t k = 0; k < a.glyphs.size(); k++) {
        const formats::Glyph &x = a.glyphs[k], &y = b.glyphs[k];
        ASSERT_EQ(x.name, y.name) << "glyph " << k;
        ASSERT_EQ(x.code, y.code) << x.name;
        ASSERT_EQ(x.advance, y.advance) << x.name;
        ASSERT_EQ(x.swidth, y.swidth) << x.name;
        ASSERT_EQ(x.box.w, y.box.w) << x.name;
        ASSERT_EQ(x.box.h, y.box.h) << x.name;
        ASSERT_EQ(x.box.x, y.box.x) << x.name;
        ASSERT_EQ(x.box.y, y.box.y) << x.name;
        ASSERT_EQ(x.bits, y.bits) << x.name;
    }
}

std::vector<std::string> pcf_fonts() {
    std::vector<std::string> out;
    for (const char* dir : {"/usr/share/fonts/X11/misc", "/usr/share/fonts/X11/75dpi", "/usr/share/fonts/X11/100dpi"})
        if (DIR* d = opendir(dir)) {
            while (dirent* e = readdir(d)) {
                std::string n = e->d_name;
                if (n.size() > 7 && n.compare(n.size() - 7, 7, ".pcf.gz") == 0) out.push_back(std::string(dir) + "/" + n);
            }
            closedir(d);
        }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Pcf, EveryInstalledFontReadsAsPcf2bdfSaysIt) {
    std::vector<std::string> fonts = pcf_fonts();
    if (fonts.size() < 800 || !tool("pcf2bdf")) GTEST_SKIP() << "xfonts-base, xfonts-75dpi, xfonts-baekmuk or pcf2bdf missing";
    std::string dir = tempdir("pcf");
    std::string list;
    for (size_t k = 0; k < fonts.size(); k++) list += fonts[k] + " " + dir + "/" + std::to_string(k) + ".bdf\n";
    spit(dir + "/list", std::vector<uint8_t>(list.begin(), list.end()));
    ASSERT_TRUE(sh("xargs -P 4 -n 2 sh -c 'pcf2bdf -o \"$1\" \"$0\"' < " + dir + "/list"));
    size_t glyphs = 0, unreached = 0;
    for (size_t k = 0; k < fonts.size(); k++) {
        SCOPED_TRACE(fonts[k]);
        Format found;
        formats::GlyphSet pcf = read(slurp(fonts[k]), "", &found);
        ASSERT_EQ(found, Format::pcf) << pcf.font_name;
        formats::GlyphSet bdf = read(slurp(dir + "/" + std::to_string(k) + ".bdf"));
        ASSERT_GT(bdf.width, 0) << bdf.font_name;
        // pcf2bdf leaves out a glyph no code reaches (batang18 has one); we keep it.
        size_t before = pcf.glyphs.size();
        std::erase_if(pcf.glyphs, [](const formats::Glyph& g) { return g.code < 0; });
        unreached += before - pcf.glyphs.size();
        expect_same_font(pcf, bdf);
        if (HasFatalFailure()) break;
        glyphs += pcf.glyphs.size();
    }
    EXPECT_GT(glyphs, 900000u);
    EXPECT_LT(unreached, 1000u);
    sh("rm -rf " + dir);
}

// Every layout bdftopcf writes: byte and bit order, row padding, scan unit;
// metrics compressed (Debian's fonts) and full (glyphs past 127 pixels).
TEST(Pcf, EveryLayoutBdftopcfWrites) {
    const char* src = "/usr/share/fonts/X11/misc/cu12.pcf.gz";  // marks of advance 0, tight boxes
    if (!tool("pcf2bdf") || !tool("bdftopcf") || !exists(src)) GTEST_SKIP() << "xfonts-utils or pcf2bdf missing";
    std::string dir = tempdir("pcflayout");
    ASSERT_TRUE(sh(std::string("pcf2bdf -o ") + dir + "/cu12.bdf " + src));
    std::vector<uint8_t> big;
    std::string error;
    ASSERT_TRUE(formats::write(pattern(150, 140, 3, true), Format::bdf, {}, &big, &error)) << error;
    spit(dir + "/big.bdf", big);
    for (const char* name : {"cu12.bdf", "big.bdf"}) {
        formats::GlyphSet bdf = read(slurp(dir + "/" + name));
        ASSERT_GT(bdf.width, 0) << bdf.font_name;
        for (const char* bytes : {"-m", "-l"})
            for (const char* bits : {"-M", "-L"})
                // -p8 is left out: bdftopcf pads the rows to 8 and says 1. A scan
                // unit wider than the padding is no font X or pcf2bdf reads.
                for (const char* pad : {"-p1", "-p2", "-p4"})
                    for (const char* unit : {"-u1", "-u2", "-u4"}) {
                        if (unit[2] > pad[2]) continue;
                        std::string opts = std::string(bytes) + " " + bits + " " + pad + " " + unit;
                        SCOPED_TRACE(name + std::string(" ") + opts);
                        ASSERT_TRUE(sh("bdftopcf " + opts + " -o " + dir + "/f.pcf " + dir + "/" + name));
                        std::vector<uint8_t> pcf = slurp(dir + "/f.pcf");
                        formats::GlyphSet s;
                        ASSERT_TRUE(formats::read_pcf(pcf.data(), pcf.size(), &s, &error)) << error;
                        // Of a font with few properties bdftopcf makes more.
                        expect_same_font(s, bdf, name[0] == 'c');
                        if (HasFatalFailure()) return;
                    }
    }
    sh("rm -rf " + dir);
}

// Cut anywhere, a PCF is refused with a reason, never read past its end.
TEST(Pcf, CutShortRefused) {
    std::vector<uint8_t> gz = slurp("/usr/share/fonts/X11/misc/6x13.pcf.gz"), pcf;
    if (gz.empty()) GTEST_SKIP() << "xfonts-base missing";
    std::string error;
    ASSERT_TRUE(formats::gunzip(gz.data(), gz.size(), &pcf, &error)) << error;
    formats::GlyphSet s;
    ASSERT_TRUE(formats::read_pcf(pcf.data(), pcf.size(), &s, &error)) << error;
    for (size_t n : {size_t(0), size_t(7), size_t(100), pcf.size() / 3, pcf.size() / 2, pcf.size() * 2 / 3}) {
        std::vector<uint8_t> cut(pcf.begin(), pcf.begin() + long(n));
        EXPECT_FALSE(formats::read_pcf(cut.data(), cut.size(), &s, &error)) << n;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
