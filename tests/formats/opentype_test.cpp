// OpenType out and in, judged by the peers: FreeType renders every glyph of
// what we write (the strike, and the outlines at the native size and at
// twice it), fontTools decompiles every table, fontconfig lists the OTB as
// the source's bitmap font, HarfBuzz and Pango place its glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <map>
#include <random>
#include <sstream>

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
    formats::Encoded e;
    formats::WriteOptions o;
    std::string error;
    EXPECT_TRUE(formats::encode(std::move(s), Format::otb, o, &e, &error)) << error;
    return e.meant;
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
        g.advance = formats::advance_of(s, s.glyphs[k]) * n;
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

// A sample of real fonts (all of Debian's X11 and console fonts with
// GLYPHED_FONT_STRIDE=1, as make check-fonts runs it): each to OTB and TTF, equal to
// its source through FreeType glyph for glyph, and clean for fontTools.
TEST(OpenType, RealFontsRenderBackThroughFreeType) {
    if (!tool("pcf2bdf") || !exists("/usr/share/fonts/X11/misc/6x13.pcf.gz"))
        GTEST_SKIP() << "xfonts-base or pcf2bdf missing";
    std::vector<std::string> sources = {
        "/usr/share/fonts/X11/misc/6x13.pcf.gz",          "/usr/share/fonts/X11/misc/8x13B.pcf.gz",
        "/usr/share/fonts/X11/misc/cu12.pcf.gz",          "/usr/share/fonts/X11/75dpi/gulim16.pcf.gz",
        "/usr/share/fonts/X11/misc/12x13ja.pcf.gz",       "/usr/share/fonts/X11/75dpi/helvR14.pcf.gz",
        "/usr/share/fonts/X11/100dpi/timBI24.pcf.gz",     "/usr/share/consolefonts/Lat15-Fixed16.psf.gz",
        "/usr/share/consolefonts/Uni3-TerminusBold32x16.psf.gz", "/usr/share/unifont/unifont.hex",
    };
    const char* stride = getenv("GLYPHED_FONT_STRIDE");
    bool all = stride && atoi(stride) == 1;
    if (all) {
        sources.clear();
        for (const char* dir : {"/usr/share/fonts/X11/misc", "/usr/share/fonts/X11/75dpi",
                                "/usr/share/fonts/X11/100dpi", "/usr/share/consolefonts"})
            for (const std::string& n : listdir(dir))
                if (n.find(".pcf") != std::string::npos || n.find(".psf") != std::string::npos)
                    sources.push_back(std::string(dir) + "/" + n);
        sources.push_back("/usr/share/unifont/unifont.hex");
    }
    std::string dir = tempdir("opentype");
    std::vector<std::string> files;
    std::map<std::string, std::string> listed;  // file: what fontconfig should say of it
    for (const std::string& path : sources) {
        if (!exists(path)) continue;
        SCOPED_TRACE(path);
        GlyphSet src = read_file(path, dir);
        ASSERT_GT(src.width, 0) << src.font_name;
        std::string stem = path.substr(path.rfind('/') + 1);
        stem = stem.substr(0, stem.find('.'));
        to_opentype(src, dir, stem, &files);
        std::string family = formats::sfnt::property(src, "FAMILY_NAME");
        listed[dir + "/" + stem + ".otb"] = (family.empty() ? "glyphed" : family) + "|" +
                                            std::to_string(formats::sfnt::pixel_size(fitted(src))) + "|False";
        // fontTools takes seconds over Unifont's outlines: only when asked for all.
        if (!all && stem == "unifont") files.pop_back();
    }
    if (have_fonttools()) fonttools_clean(dir, files);
    // fontconfig: each OTB a bitmap font of its source's family and pixel size.
    if (tool("fc-scan")) {
        std::istringstream scan(output("fc-scan --format '%{file}|%{family[0]}|%{pixelsize}|%{outline}\\n' " + dir));
        std::map<std::string, std::string> seen;
        for (std::string line; std::getline(scan, line);) {
            size_t bar = line.find('|');
            if (line.compare(bar - 4, 4, ".otb") == 0) seen[line.substr(0, bar)] = line.substr(bar + 1);
        }
        EXPECT_EQ(seen, listed);
    }
    sh("rm -rf " + dir);
}

}  // namespace

namespace {

// A BDF from X11's PCF, read by our reader.
GlyphSet x11(const std::string& pcf, const std::string& dir) {
    EXPECT_TRUE(sh("pcf2bdf -o " + dir + "/x.bdf " + pcf)) << pcf;
    return read(slurp(dir + "/x.bdf"));
}

std::vector<uint8_t> write_as(const GlyphSet& s, Format f, std::vector<formats::Loss>* lost = nullptr) {
    formats::WriteOptions o;
    o.name = std::string("font.") + formats::format_word(f);
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(formats::write(s, f, o, &out, &error, lost)) << error;
    return out;
}

// A PBM (P1) image through ImageMagick: rows of 0/1, 1 ink.
std::vector<std::string> pbm(const std::string& png) {
    std::istringstream in(output("convert " + png + " -threshold 50% -compress none pbm:-"));
    std::string magic;
    int w = 0, h = 0;
    in >> magic >> w >> h;
    std::vector<std::string> rows(size_t(h), std::string(size_t(w), '0'));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) in >> rows[size_t(y)][size_t(x)];
    return rows;
}

// The line as the editor's preview sets it: each glyph's cell at its
// advance from the last, the baseline where the rows' line box puts it.
std::vector<std::string> composed(const GlyphSet& s, const std::vector<int32_t>& codes, int ascent, int rows) {
    int width = 0;
    std::vector<const formats::Glyph*> gs;
    for (int32_t c : codes)
        for (const formats::Glyph& g : s.glyphs)
            if (g.code == c) {
                gs.push_back(&g);
                width += formats::advance_of(s, g);
                break;
            }
    std::vector<std::string> img(size_t(rows), std::string(size_t(width), '0'));
    int pen = 0;
    int cell_top = ascent - (s.height - s.descent);
    for (const formats::Glyph* g : gs) {
        for (int y = 0; y < s.height; y++)
            for (int x = 0; x < s.width; x++) {
                int ix = pen + s.xoff + x, iy = cell_top + y;
                if (formats::ink(s, *g, x, y) && ix >= 0 && ix < width && iy >= 0 && iy < rows)
                    img[size_t(iy)][size_t(ix)] = '1';
            }
        pen += formats::advance_of(s, *g);
    }
    return img;
}

// fontconfig lists the OTB as a bitmap font of the source's family at its
// pixel size; HarfBuzz advances each glyph by its DWIDTH; Pango draws a
// Korean line in Gulim 16 as the preview sets it, and 6x13 at a 6-pixel
// pitch.
TEST(OpenType, DesktopsSeeTheBitmapFont) {
    const std::string gulim = "/usr/share/fonts/X11/75dpi/gulim16.pcf.gz", fixed = "/usr/share/fonts/X11/misc/6x13.pcf.gz",
                      helv = "/usr/share/fonts/X11/75dpi/helvR14.pcf.gz";
    if (!tool("pcf2bdf") || !tool("fc-scan") || !tool("hb-shape") || !tool("pango-view") || !tool("convert") ||
        !exists(gulim) || !exists(fixed) || !exists(helv))
        GTEST_SKIP() << "xfonts, fontconfig, HarfBuzz, Pango or ImageMagick missing";
    std::string dir = tempdir("desktop");
    sh("mkdir -p " + dir + "/fonts");
    const struct {
        std::string pcf, file, family;
        int pixels;
        const char* spacing;
    } fonts[] = {{gulim, "gulim.otb", "Gulim", 16, "100"}, {fixed, "fixed.otb", "Fixed", 13, "100"},
                 {helv, "helv.otb", "Helvetica", 14, "0"}};
    std::map<std::string, GlyphSet> sets;
    for (const auto& f : fonts) {
        GlyphSet s = x11(f.pcf, dir);
        sets[f.file] = s;
        spit(dir + "/fonts/" + f.file, write_as(s, Format::otb));
        std::string scan = output("fc-scan --format '%{family}|%{pixelsize}|%{outline}|%{scalable}|%{spacing}' " +
                                  dir + "/fonts/" + f.file);
        EXPECT_EQ(scan, f.family + "|" + std::to_string(f.pixels) + "|False|False|" + (f.spacing[0] == '0' ? "" : f.spacing))
            << f.file;
    }
    // HarfBuzz: every advance of a proportional font, in font units of 64 a pixel.
    {
        const GlyphSet& h = sets["helv.otb"];
        std::string text = "Wij fill";
        std::string shaped = output("hb-shape --no-glyph-names --no-clusters " + dir + "/fonts/helv.otb '" + text + "'");
        std::vector<int> want;
        for (char c : text)
            for (const formats::Glyph& g : h.glyphs)
                if (g.code == c) want.push_back(g.advance * formats::sfnt::units_per_pixel);
        std::vector<int> got;
        for (size_t p = shaped.find('+'); p != std::string::npos; p = shaped.find('+', p + 1))
            got.push_back(atoi(shaped.c_str() + p + 1));
        EXPECT_EQ(got, want) << shaped;
    }
    // Pango.
    std::string conf = "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig><dir>" + dir +
                       "/fonts</dir><cachedir>" + dir + "/cache</cachedir></fontconfig>";
    spit(dir + "/fonts.conf", std::vector<uint8_t>(conf.begin(), conf.end()));
    auto pango = [&](const std::string& font, const std::string& text, const std::string& png) {
        EXPECT_TRUE(sh("FONTCONFIG_FILE=" + dir + "/fonts.conf pango-view -q --dpi=72 --antialias=none --margin=0 "
                       "--font='" + font + "' --text='" + text + "' -o " + dir + "/" + png));
        return pbm(dir + "/" + png);
    };
    // 가 나 한 글 (KS X 1001 0x3021 0x332A 0x4751 0x315B) and 6x13's A B.
    EXPECT_EQ(pango("Gulim 16px", "가나한글", "ko.png"),
              composed(sets["gulim.otb"], {0x3021, 0x332A, 0x4751, 0x315B}, 14, 16));
    std::vector<std::string> fx = pango("Fixed 13px", "ABAB", "fx.png");
    ASSERT_FALSE(fx.empty());
    EXPECT_EQ(fx[0].size(), 24u);
    EXPECT_EQ(fx, composed(sets["fixed.otb"], {'A', 'B', 'A', 'B'}, 11, 13));
    sh("rm -rf " + dir);
}

}  // namespace

namespace {

// Random images traced: every pixel centre is inside exactly the ink's
// contours once (nonzero winding 1, never 2: no overlapping squares), no
// unit edge is used twice, and every point is a corner.
TEST(OpenType, TracedContoursCoverExactlyTheInk) {
    std::mt19937 rng(7);
    for (int round = 0; round < 400; round++) {
        int w = 1 + int(rng() % 12), h = 1 + int(rng() % 12);
        unsigned density = 1 + rng() % 4;
        std::vector<uint8_t> img(size_t(w * h));
        for (uint8_t& p : img) p = rng() % 5 < density;
        auto on = [&](int x, int y) { return img[size_t(y * w + x)] != 0; };
        auto cs = formats::sfnt::trace(w, h, on);
        std::set<std::array<int, 4>> edges;
        for (const auto& c : cs) {
            ASSERT_GE(c.size(), 4u);
            for (size_t i = 0; i < c.size(); i++) {
                const auto &a = c[i], &b = c[(i + 1) % c.size()], &n = c[(i + 2) % c.size()];
                ASSERT_TRUE((a.x == b.x) != (a.y == b.y)) << "an edge that is not a side, or of no length";
                ASSERT_FALSE((a.x == b.x && b.x == n.x) || (a.y == b.y && b.y == n.y)) << "collinear points";
                int steps = std::abs(b.x - a.x) + std::abs(b.y - a.y);
                int sx = (b.x > a.x) - (b.x < a.x), sy = (b.y > a.y) - (b.y < a.y);
                for (int k = 0; k < steps; k++) {
                    int x = a.x + sx * k, y = a.y + sy * k;
                    std::array<int, 4> e{std::min(x, x + sx), std::min(y, y + sy), sx != 0, sy != 0};
                    ASSERT_TRUE(edges.insert(e).second) << "a unit edge used twice";
                }
            }
        }
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                // Vertical edges right of the centre: down counts +1 (ink on the right of travel, y down).
                int winding = 0;
                for (const auto& c : cs)
                    for (size_t i = 0; i < c.size(); i++) {
                        const auto &a = c[i], &b = c[(i + 1) % c.size()];
                        if (a.x == b.x && a.x > x && std::min(a.y, b.y) <= y && std::max(a.y, b.y) > y)
                            winding += b.y > a.y ? 1 : -1;
                    }
                ASSERT_EQ(winding, on(x, y) ? 1 : 0) << "pixel " << x << "," << y << " of round " << round;
            }
    }
}

// A checkerboard: corner-touching pixels are separate squares; a ring: one
// outer contour clockwise and one hole the other way.
TEST(OpenType, TracedShapes) {
    auto area = [](const std::vector<formats::sfnt::Point>& c) {
        long a = 0;
        for (size_t i = 0; i < c.size(); i++) {
            const auto &p = c[i], &q = c[(i + 1) % c.size()];
            a += long(p.x) * q.y - long(q.x) * p.y;
        }
        return a / 2;  // y down: clockwise on the page is positive
    };
    auto checker = formats::sfnt::trace(3, 3, [](int x, int y) { return (x + y) % 2 == 0; });
    EXPECT_EQ(checker.size(), 5u);
    for (const auto& c : checker) EXPECT_EQ(area(c), 1);
    auto ring = formats::sfnt::trace(3, 3, [](int x, int y) { return !(x == 1 && y == 1); });
    ASSERT_EQ(ring.size(), 2u);
    std::vector<long> areas{area(ring[0]), area(ring[1])};
    std::sort(areas.begin(), areas.end());
    EXPECT_EQ(areas, (std::vector<long>{-1, 9}));
}

GlyphSet sample(int w, int h, int count) {
    GlyphSet s = pattern(w, h, count, true);
    for (size_t k = 0; k < s.glyphs.size(); k++) s.glyphs[k].code = 0x41 + int32_t(k);
    s.descent = h / 4;
    return s;
}

// What OpenType cannot hold is said first, and what it can is written and
// renders back (write() checks through FreeType).
TEST(OpenType, LossesAreSaidAndTheRestRendersBack) {
    const struct {
        const char* what;
        std::function<void(GlyphSet*)> change;
        formats::Loss::Kind kind;
        long count;
    } cases[] = {
        {"a glyph wider than EBDT reaches", [](GlyphSet* s) { *s = sample(200, 20, 3); }, formats::Loss::size_changed, 3},
        {"an advance past 255", [](GlyphSet* s) { s->glyphs[1].advance = 300; }, formats::Loss::widths_changed, 1},
        {"a cell wholly past EBDT's reach", [](GlyphSet* s) { s->xoff = 200, s->descent = -300; },
         formats::Loss::size_changed, 4},
        {"a sequence", [](GlyphSet* s) { s->glyphs[0].unicode = {U"A", U"e\u0301"}; }, formats::Loss::sequences_dropped, 1},
        {"a code twice", [](GlyphSet* s) { s->glyphs[2].code = 0x41; }, formats::Loss::codes_dropped, 1},
        {"codes of no charset", [](GlyphSet* s) { s->registry = s->encoding = ""; }, formats::Loss::codes_dropped, 4},
        {"a KS X 1001 code with no Unicode", [](GlyphSet* s) {
             s->registry = "KSC5601.1987", s->encoding = "0";
             s->glyphs[0].code = 0x3021, s->glyphs[1].code = 0x2F7E;
         }, formats::Loss::codes_dropped, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GlyphSet s = sample(12, 14, 4);
        c.change(&s);
        std::vector<formats::Loss> lost;
        std::vector<uint8_t> otb = write_as(s, Format::otb, &lost);
        ASSERT_FALSE(otb.empty());
        write_as(s, Format::ttf);
        auto l = std::find_if(lost.begin(), lost.end(), [&](auto& x) { return x.kind == c.kind; });
        ASSERT_NE(l, lost.end());
        EXPECT_EQ(l->count, c.count) << l->text;
    }
    // Nothing lost for a set OpenType holds: the codes of another charset become Unicode.
    GlyphSet ko = sample(16, 16, 2);
    ko.registry = "KSC5601.1987", ko.encoding = "0";
    ko.glyphs[0].code = 0x3021, ko.glyphs[1].code = 0x4751;
    std::vector<formats::Loss> lost;
    GlyphSet back = read(write_as(ko, Format::otb, &lost));
    EXPECT_TRUE(lost.empty()) << lost[0].text;
    ASSERT_EQ(back.glyphs.size(), 2u);
    EXPECT_EQ(back.glyphs[0].code, 0xAC00);
    EXPECT_EQ(back.glyphs[1].code, 0xD55C);
    EXPECT_EQ(back.glyphs[0].bits, ko.glyphs[0].bits);
}

// A glyph's extra code points are all mapped; names survive in post.
TEST(OpenType, CodePointsAndNamesRoundTrip) {
    GlyphSet s = sample(8, 10, 3);
    s.glyphs[0].unicode = {U"A", U"\u0391", U"\u0410"};
    s.glyphs[1].name = "bee";
    s.glyphs[2].code = 0x1F600;
    for (Format f : {Format::otb, Format::ttf, Format::woff2}) {
        GlyphSet back = read(write_as(s, f));
        ASSERT_EQ(back.glyphs.size(), 3u) << formats::format_word(f);
        EXPECT_EQ(back.glyphs[0].unicode, (std::vector<std::u32string>{U"A", U"\u0391", U"\u0410"}));
        EXPECT_EQ(back.glyphs[1].name, "bee");
        EXPECT_EQ(back.glyphs[2].code, 0x1F600);
        for (size_t k = 0; k < 3; k++) EXPECT_EQ(back.glyphs[k].bits, s.glyphs[k].bits);
    }
}

// Where FreeType quietly draws nothing (a glyph in no subtable, an unknown
// index format), our own reader refuses the file.
TEST(OpenType, OwnReaderRefusesBrokenStrikes) {
    std::vector<uint8_t> good = write_as(sample(8, 10, 3), Format::otb);
    formats::sfnt::Tables t;
    ASSERT_TRUE(formats::sfnt::parse(good.data(), good.size(), &t, nullptr));
    const uint8_t* lc;
    size_t n;
    ASSERT_TRUE(t.find(formats::sfnt::tag("EBLC"), &lc, &n));
    size_t at = size_t(lc - good.data());
    const struct {
        const char* what;
        size_t offset;  // in EBLC
        uint8_t value;
    } cases[] = {{"index format 9", 8 + 48 + 8 + 1, 9},   {"image format 3", 8 + 48 + 8 + 3, 3},
                 {"array past the table", 8 + 0, 0x7F},    {"subtable past the glyphs", 8 + 48 + 2, 0x7F}};
    for (const auto& c : cases) {
        std::vector<uint8_t> bad = good;
        bad[at + c.offset] = c.value;
        GlyphSet s;
        std::string error;
        EXPECT_FALSE(formats::sfnt::read_strike(bad.data(), bad.size(), 0, &s, &error)) << c.what;
        EXPECT_FALSE(error.empty());
    }
    GlyphSet s;
    std::string error;
    EXPECT_TRUE(formats::sfnt::read_strike(good.data(), good.size(), 0, &s, &error)) << error;
}

}  // namespace

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// Nanum Gothic at 16 pixels: each character as FreeType itself draws it in
// black and white, hinted, at its origin and advance; and its syllables
// make a jamo font with a fit report.
TEST(OpenType, OutlineFontAsFreeTypeDrawsIt) {
    const std::string nanum = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
    if (!exists(nanum)) GTEST_SKIP() << "fonts-nanum missing";
    std::vector<uint8_t> bytes = slurp(nanum);
    formats::ReadOptions o;
    EXPECT_TRUE(formats::needs_size(bytes.data(), bytes.size(), o));
    o.pixels = 16;
    GlyphSet s;
    std::string error;
    ASSERT_TRUE(formats::read_any(bytes.data(), bytes.size(), o, &s, &error)) << error;
    FT_Library lib;
    FT_Face face;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    ASSERT_EQ(FT_New_Face(lib, nanum.c_str(), 0, &face), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 16), 0);
    int ascent = s.height - s.descent;
    size_t checked = 0;
    for (const formats::Glyph& g : s.glyphs) {
        if (g.code < 0) continue;
        ASSERT_EQ(FT_Load_Char(face, FT_ULong(g.code), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
        FT_GlyphSlot slot = face->glyph;
        std::vector<std::string> want(size_t(s.height), std::string(size_t(s.width), '.'));
        for (unsigned y = 0; y < slot->bitmap.rows; y++)
            for (unsigned x = 0; x < slot->bitmap.width; x++)
                if (slot->bitmap.buffer[y * unsigned(slot->bitmap.pitch) + x / 8] >> (7 - x % 8) & 1) {
                    int cx = slot->bitmap_left - s.xoff + int(x), cy = ascent - slot->bitmap_top + int(y);
                    ASSERT_TRUE(cx >= 0 && cy >= 0 && cx < s.width && cy < s.height) << std::hex << g.code;
                    want[size_t(cy)][size_t(cx)] = '#';
                }
        std::vector<std::string> got(size_t(s.height), std::string(size_t(s.width), '.'));
        for (int y = 0; y < s.height; y++)
            for (int x = 0; x < s.width; x++)
                if (formats::ink(s, g, x, y)) got[size_t(y)][size_t(x)] = '#';
        ASSERT_EQ(got, want) << "U+" << std::hex << g.code;
        ASSERT_EQ(g.advance, int((slot->advance.x + 32) >> 6)) << "U+" << std::hex << g.code;
        checked++;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    EXPECT_GT(checked, 11172u);

    std::string dir = tempdir("nanum");
    std::string report = output(GLYPHED_BUILD_DIR "/glyphed convert --size 16 --to hankop " + nanum + " " + dir +
                                "/HANKOP.FNT");
    EXPECT_NE(report.find("syllables identical"), std::string::npos) << report;
    EXPECT_EQ(slurp(dir + "/HANKOP.FNT").size(), 382u * 32);
    sh("rm -rf " + dir);
}

}  // namespace

namespace {

const char* const woff2_tables = R"(
import sys
from fontTools.ttLib import TTFont
ttf, woff = TTFont(sys.argv[1]), TTFont(sys.argv[2])
assert woff.flavor == "woff2"
assert sorted(ttf.keys()) == sorted(woff.keys())
for tag in ttf.keys():
    if tag in ("GlyphOrder", "glyf", "loca", "head"):
        continue
    assert ttf.reader[tag] == woff.reader[tag], tag
for field in ("unitsPerEm", "xMin", "yMin", "xMax", "yMax", "macStyle", "indexToLocFormat"):
    assert getattr(ttf["head"], field) == getattr(woff["head"], field), field
a, b = ttf["glyf"], woff["glyf"]
for name in ttf.getGlyphOrder():
    ga, gb = a[name], b[name]
    assert ga.numberOfContours == gb.numberOfContours, name
    if ga.numberOfContours > 0:
        assert list(ga.coordinates) == list(gb.coordinates), name
        assert ga.endPtsOfContours == gb.endPtsOfContours, name
)";

// The WOFF2 unpacks (fontTools' own unpacking) to the TTF's tables: the
// same bytes, and glyf's outlines point for point.
TEST(OpenType, Woff2UnpacksToTheTtfsTables) {
    if (!have_fonttools() || !sh("/usr/bin/python3 -c 'import brotli' 2>/dev/null")) GTEST_SKIP() << "fontTools or Brotli for Python missing";
    std::string dir = tempdir("woff2");
    GlyphSet s = sample(11, 15, 40);
    s.glyphs[3].unicode = {U"D", U"\u0414"};
    spit(dir + "/f.ttf", write_as(s, Format::ttf));
    spit(dir + "/f.woff2", write_as(s, Format::woff2));
    spit(dir + "/check.py", std::vector<uint8_t>(woff2_tables, woff2_tables + strlen(woff2_tables)));
    EXPECT_TRUE(sh("/usr/bin/python3 " + dir + "/check.py " + dir + "/f.ttf " + dir + "/f.woff2"));
    sh("rm -rf " + dir);
}

}  // namespace

namespace {

// Combining marks keep their advance of 0 in every OpenType file: cu12's
// DWIDTHs as pcf2bdf prints them against fontTools' reading of what we
// write, and our reading of it back.
TEST(OpenType, MarksKeepTheirZeroAdvance) {
    const std::string src = "/usr/share/fonts/X11/misc/cu12.pcf.gz";
    if (!have_fonttools() || !tool("pcf2bdf") || !exists(src)) GTEST_SKIP() << "fontTools, pcf2bdf or xfonts-base missing";
    std::map<long, long> dwidth;
    {
        std::istringstream bdf(output("pcf2bdf " + src));
        long code = -1;
        for (std::string word; bdf >> word;)
            if (word == "ENCODING")
                bdf >> code;
            else if (word == "DWIDTH" && code >= 0)
                bdf >> dwidth[code];
    }
    long marks = 0;
    for (auto [code, w] : dwidth) marks += w == 0;
    ASSERT_GT(marks, 200) << "cu12 should have its combining marks";
    std::string dir = tempdir("marks");
    GlyphSet font = read(slurp(src), src);
    ASSERT_GT(font.width, 0) << font.font_name;
    for (Format f : {Format::otb, Format::ttf, Format::woff2}) {
        SCOPED_TRACE(formats::format_word(f));
        std::vector<uint8_t> bytes = write_as(font, f);
        std::string file = dir + "/cu12." + formats::format_word(f);
        spit(file, bytes);
        std::istringstream seen(output("/usr/bin/python3 " GLYPHED_SOURCE_DIR "/tests/formats/otb_advances.py " + file));
        long listed = 0, zero = 0;
        for (std::string line; std::getline(seen, line); listed++) {
            std::istringstream in(line);
            long code;
            double hmtx, strike;
            in >> code >> hmtx >> strike;
            ASSERT_TRUE(dwidth.count(code)) << line;
            EXPECT_EQ(hmtx, double(dwidth[code])) << line;
            EXPECT_EQ(strike, hmtx) << line;
            zero += hmtx == 0;
        }
        EXPECT_EQ(listed, long(dwidth.size()));
        EXPECT_EQ(zero, marks);
        GlyphSet back = read(bytes, file);
        ASSERT_GT(back.width, 0) << back.font_name;
        long back_zero = 0;
        for (const formats::Glyph& g : back.glyphs)
            if (g.code >= 0) {
                EXPECT_EQ(formats::advance_of(back, g), dwidth[g.code]) << g.code;
                back_zero += g.advance == 0;
            }
        EXPECT_EQ(back_zero, marks);
    }
    sh("rm -rf " + dir);
}

}  // namespace
