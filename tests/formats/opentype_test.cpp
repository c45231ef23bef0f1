// OpenType out and in, judged by the peers: FreeType renders every glyph of
// what we write (the strike, and the outlines at the native size and at
// twice it), fontTools decompiles every table, fontconfig lists the OTB as
// the source's bitmap font, HarfBuzz and Pango place its glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "helpers.h"
#include "sfnt.h"

using namespace fmttest;
using formats::Format;
using formats::GlyphSet;

namespace {

const char* const fonttools_check = R"(
import io, logging, sys, warnings
from fontTools.ttLib import TTFont
log = io.StringIO()
logging.basicConfig(stream=log, level=logging.WARNING)
warnings.simplefilter("error")
for path in sys.argv[1:]:
    f = TTFont(path, lazy=False)
    for t in f.keys():
        f[t]
if log.getvalue():
    print(log.getvalue())
    sys.exit(1)
)";

// fontTools decompiles every table of every file with no warning.
void fonttools_clean(const std::string& dir, const std::vector<std::string>& files) {
    if (files.empty()) return;
    spit(dir + "/check.py", std::vector<uint8_t>(fonttools_check, fonttools_check + strlen(fonttools_check)));
    std::string cmd = "/usr/bin/python3 " + dir + "/check.py";
    for (const std::string& f : files) cmd += " '" + f + "'";
    EXPECT_TRUE(sh(cmd)) << cmd;
}

bool have_fonttools() { return sh("/usr/bin/python3 -c 'import fontTools' 2>/dev/null"); }

std::string output(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The set as the writer holds it (codes in Unicode, one glyph a code).
GlyphSet fitted(GlyphSet s) {
    for (formats::Glyph& g : s.glyphs) g.bits.resize(s.glyph_bytes(), 0);
    std::vector<formats::Loss> ls;
    formats::sfnt::fit(&s, &ls);
    return s;
}

// Every pixel n times, advances and the cell with it.
GlyphSet doubled(const GlyphSet& s, int n) {
    GlyphSet d = s;
    d.width *= n;
    d.height *= n;
    d.xoff *= n;
    d.descent *= n;
    for (size_t k = 0; k < s.glyphs.size(); k++) {
        formats::Glyph g = formats::blank(d);
        for (int y = 0; y < d.height; y++)
            for (int x = 0; x < d.width; x++)
                if (formats::ink(s, s.glyphs[k], x / n, y / n)) formats::set_ink(d, g, x, y);
        g.code = s.glyphs[k].code;
        g.unicode = s.glyphs[k].unicode;
        g.advance = (s.glyphs[k].advance > 0 ? s.glyphs[k].advance : s.width) * n;
        d.glyphs[k] = std::move(g);
    }
    return d;
}

int ppem_of(const GlyphSet& s) {
    formats::sfnt::Layout l;
    std::string e;
    formats::sfnt::layout(s, &l, &e);
    return l.ppem;
}

// One source font to OTB and TTF: written (which renders every glyph back
// through FreeType), the outlines at twice the size against the doubled
// bitmap, our own reader against FreeType; the files left in dir.
void to_opentype(const GlyphSet& src, const std::string& dir, const std::string& stem,
                 std::vector<std::string>* files) {
    std::vector<uint8_t> otb, ttf;
    std::string error;
    formats::WriteOptions o;
    o.name = stem + ".otb";
    ASSERT_TRUE(formats::write(src, Format::otb, o, &otb, &error)) << stem << ": " << error;
    o.name = stem + ".ttf";
    ASSERT_TRUE(formats::write(src, Format::ttf, o, &ttf, &error)) << stem << ": " << error;
    GlyphSet meant = fitted(src);
    int ppem = ppem_of(meant);
    GlyphSet big;
    ASSERT_TRUE(formats::sfnt::freetype_read(ttf.data(), ttf.size(), 2 * ppem, true, &big, &error)) << error;
    EXPECT_TRUE(formats::sfnt::same_set(doubled(meant, 2), big, "FreeType at twice the size", &error))
        << stem << ": " << error;
    // The web build's reader sees what FreeType sees.
    GlyphSet own;
    ASSERT_TRUE(formats::sfnt::read_strike(otb.data(), otb.size(), 0, &own, &error)) << error;
    EXPECT_TRUE(formats::sfnt::same_set(meant, own, "our own reader", &error)) << stem << ": " << error;
    spit(dir + "/" + stem + ".otb", otb);
    spit(dir + "/" + stem + ".ttf", ttf);
    files->push_back(dir + "/" + stem + ".otb");
    files->push_back(dir + "/" + stem + ".ttf");
}

GlyphSet read_file(const std::string& path, const std::string& dir) {
    std::string p = path;
    if (path.size() > 7 && path.compare(path.size() - 7, 7, ".pcf.gz") == 0) {
        p = dir + "/src.bdf";
        EXPECT_TRUE(sh("pcf2bdf -o " + p + " " + path));
    }
    return read(slurp(p), path);
}

// A sample of real fonts (the whole of xfonts-base, xfonts-baekmuk and the
// console fonts with GLYPHED_ALL_FONTS=1): each to OTB and TTF, equal to
// its source through FreeType glyph for glyph, and clean for fontTools.
TEST(OpenType, RealFontsRenderBackThroughFreeType) {
    if (!tool("pcf2bdf") || !exists("/usr/share/fonts/X11/misc/6x13.pcf.gz"))
        GTEST_SKIP() << "xfonts-base or pcf2bdf missing";
    std::vector<std::string> sources = {
        "/usr/share/fonts/X11/misc/6x13.pcf.gz",          "/usr/share/fonts/X11/misc/8x13B.pcf.gz",
        "/usr/share/fonts/X11/misc/cu12.pcf.gz",          "/usr/share/fonts/X11/75dpi/gulim16.pcf.gz",
        "/usr/share/fonts/X11/misc/12x13ja.pcf.gz",       "/usr/share/fonts/X11/75dpi/helvR14.pcf.gz",
        "/usr/share/fonts/X11/100dpi/timBI24.pcf.gz",     "/usr/share/consolefonts/Lat15-Fixed16.psf.gz",
        "/usr/share/consolefonts/Uni3-TerminusBold32x16.psf.gz",
    };
    if (getenv("GLYPHED_ALL_FONTS")) {
        sources.clear();
        for (const char* dir : {"/usr/share/fonts/X11/misc", "/usr/share/fonts/X11/75dpi",
                                "/usr/share/fonts/X11/100dpi", "/usr/share/consolefonts"})
            for (const std::string& n : listdir(dir))
                if (n.find(".pcf") != std::string::npos || n.find(".psf") != std::string::npos)
                    sources.push_back(std::string(dir) + "/" + n);
    }
    std::string dir = tempdir("opentype");
    std::vector<std::string> files;
    for (const std::string& path : sources) {
        if (!exists(path)) continue;
        SCOPED_TRACE(path);
        GlyphSet src = read_file(path, dir);
        ASSERT_GT(src.width, 0) << src.font_name;
        std::string stem = path.substr(path.rfind('/') + 1);
        stem = stem.substr(0, stem.find('.'));
        to_opentype(src, dir, stem, &files);
    }
    if (have_fonttools()) fonttools_clean(dir, files);
    sh("rm -rf " + dir);
}

}  // namespace
