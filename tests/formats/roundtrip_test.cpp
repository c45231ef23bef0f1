// Debian's fonts through the converter and back, judged by what the peers'
// tools read in them: bdftopcf and pcf2bdf for X11's, psfxtable for the
// console's, the .hex lines themselves for Unifont's. The font must say the
// same: its name, size and properties, and each glyph's name, code, widths
// and ink from its origin. A sample of them here; `make check-fonts` runs all.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "convert.h"
#include "helpers.h"

using namespace fmttest;

namespace {

bool tool(const char* name) { return sh(std::string("command -v ") + name + " >/dev/null 2>&1"); }

// Every stride-th name of the folders, sorted; GLYPHED_FONT_STRIDE=1 takes all.
std::vector<std::string> sample(std::vector<std::string> dirs, const char* tail, size_t stride) {
    if (const char* s = getenv("GLYPHED_FONT_STRIDE")) stride = std::max(1, atoi(s));
    std::vector<std::string> all;
    for (const std::string& dir : dirs)
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string n = e->d_name;
                if (n.size() > strlen(tail) && n.compare(n.size() - strlen(tail), strlen(tail), tail) == 0)
                    all.push_back(dir + "/" + n);
            }
            closedir(d);
        }
    std::sort(all.begin(), all.end());
    std::vector<std::string> out;
    for (size_t k = 0; k < all.size(); k += stride) out.push_back(all[k]);
    return out;
}

// What a BDF means, read plainly: the words of its head, its properties by
// name, and each glyph's name, code, widths and ink from the origin (y up).
struct Meaning {
    std::string font, size;
    std::map<std::string, std::string> properties;
    struct Glyph {
        std::string name, encoding, swidth, dwidth;
        std::set<std::pair<int, int>> ink;
        bool operator==(const Glyph&) const = default;
    };
    std::vector<Glyph> glyphs;
};

Meaning meaning(const std::string& path) {
    Meaning m;
    std::ifstream in(path);
    std::string line;
    bool props = false;
    Meaning::Glyph g;
    int bw = 0, bh = 0, bx = 0, by = 0;
    auto rest = [&](size_t k) { return line.size() > k ? line.substr(k + 1) : std::string(); };
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string key;
        ls >> key;
        if (props && key != "ENDPROPERTIES") {
            size_t sp = line.find(' ');
            m.properties[line.substr(0, sp)] = sp == std::string::npos ? "" : line.substr(sp + 1);
            continue;
        }
        if (key == "FONT") m.font = rest(4);
        if (key == "SIZE") m.size = rest(4);
        if (key == "STARTPROPERTIES") props = true;
        if (key == "ENDPROPERTIES") props = false;
        if (key == "STARTCHAR") g = Meaning::Glyph(), g.name = rest(9);
        if (key == "ENCODING") g.encoding = rest(8);
        if (key == "SWIDTH") g.swidth = rest(6);
        if (key == "DWIDTH") g.dwidth = rest(6);
        if (key == "BBX") ls >> bw >> bh >> bx >> by;
        if (key == "BITMAP") {
            for (int r = 0; r < bh && std::getline(in, line); r++)
                for (int c = 0; c < bw; c++)
                    if (std::stoi(line.substr(size_t(c / 4), 1), nullptr, 16) >> (3 - c % 4) & 1)
                        g.ink.insert({bx + c, by + bh - 1 - r});
            m.glyphs.push_back(g);
        }
    }
    return m;
}

void expect_same_meaning(const Meaning& a, const Meaning& b) {
    EXPECT_EQ(a.font, b.font);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.properties, b.properties);
    ASSERT_EQ(a.glyphs.size(), b.glyphs.size());
    for (size_t k = 0; k < a.glyphs.size(); k++) ASSERT_TRUE(a.glyphs[k] == b.glyphs[k]) << a.glyphs[k].name;
}

int convert(std::vector<std::string> args) {
    std::ostringstream o, e;
    return front::convert_main(args, o, e);
}

// X11's fonts: pcf2bdf's BDF through the converter, and the PCF itself
// through it, then bdftopcf and pcf2bdf: the same font as the source.
TEST(RoundTrip, X11FontsThroughTheConverter) {
    std::vector<std::string> fonts = sample({"/usr/share/fonts/X11/misc", "/usr/share/fonts/X11/75dpi"}, ".pcf.gz", 20);
    if (fonts.size() < 20 || !tool("pcf2bdf") || !tool("bdftopcf")) GTEST_SKIP() << "X11 fonts or their tools missing";
    std::string dir = tempdir("roundtrip");
    for (const std::string& f : fonts) {
        SCOPED_TRACE(f);
        ASSERT_TRUE(sh("pcf2bdf -o " + dir + "/src.bdf " + f));
        Meaning src = meaning(dir + "/src.bdf");
        ASSERT_GT(src.glyphs.size(), 0u);
        for (const std::string& in : {dir + "/src.bdf", f}) {
            ASSERT_EQ(convert({in, dir + "/ours.bdf"}), 0);
            // Of the PCF we keep the glyphs no code reaches, which pcf2bdf leaves out.
            Meaning ours = meaning(dir + "/ours.bdf");
            std::erase_if(ours.glyphs, [](const Meaning::Glyph& g) { return g.encoding.rfind("-1", 0) == 0; });
            expect_same_meaning(ours, src);
            ASSERT_TRUE(sh("bdftopcf -o " + dir + "/ours.pcf " + dir + "/ours.bdf && pcf2bdf -o " + dir +
                           "/back.bdf " + dir + "/ours.pcf"));
            expect_same_meaning(meaning(dir + "/back.bdf"), src);
            if (HasFatalFailure()) return;
        }
    }
    sh("rm -rf " + dir);
}

// The console's fonts to their own version of PSF: kbd's psfxtable finds the
// same table and the same glyphs.
TEST(RoundTrip, ConsoleFontsThroughTheConverter) {
    std::vector<std::string> fonts = sample({"/usr/share/consolefonts"}, ".psf.gz", 10);
    if (fonts.size() < 20 || !tool("psfxtable")) GTEST_SKIP() << "console-setup-linux or kbd missing";
    std::string dir = tempdir("roundtrip-console");
    for (const std::string& f : fonts) {
        SCOPED_TRACE(f);
        std::vector<uint8_t> gz = slurp(f), plain;
        std::string error;
        ASSERT_TRUE(formats::gunzip(gz.data(), gz.size(), &plain, &error)) << error;
        bool psf1 = plain[0] == 0x36;
        ASSERT_EQ(convert({"--to", psf1 ? "psf1" : "psf2", f, dir + "/ours.psf"}), 0);
        spit(dir + "/src.psf", plain);
        // psfxtable's table of each the same, and its glyphs (the bits past a
        // glyph's width carry nothing: some sources have junk there).
        ASSERT_TRUE(sh("cd " + dir + " && psfxtable -i src.psf -o a.psf -ot a.txt && psfxtable -i ours.psf -o b.psf "
                       "-ot b.txt && cmp -s a.txt b.txt"));
        formats::GlyphSet a = read(slurp(dir + "/a.psf")), b = read(slurp(dir + "/b.psf"));
        ASSERT_GT(a.width, 0) << a.font_name;
        ASSERT_EQ(a.glyphs.size(), b.glyphs.size());
        for (size_t k = 0; k < a.glyphs.size(); k++) ASSERT_EQ(a.glyphs[k].bits, b.glyphs[k].bits) << k;
    }
    sh("rm -rf " + dir);
}

// The editor's own path: Alt+L of each font, then Alt+W to the same format,
// in one headless run (a message of a loss would put the keys out of step,
// so none may come). `fonts` are copied in as in0.EXT, in1.EXT, ...; the
// files written are out0.OUT, ... firsts[k], where given, answers "from
// which code" for a font past 32767 glyphs ("" for Enter alone), and a key
// takes the message of the glyphs left out.
void through_the_editor(const std::string& dir, const std::vector<std::string>& fonts, const std::string& ext,
                        const std::string& out, const std::vector<std::string>& firsts = {}) {
    std::ofstream script(dir + "/script.txt");
    for (size_t k = 0; k < fonts.size(); k++) {
        ASSERT_TRUE(sh("cp " + fonts[k] + " " + dir + "/in" + std::to_string(k) + ext));
        script << "key Alt+l\ntype in" << k << ext << "\nkey Enter\n";
        if (k < firsts.size())
            script << (firsts[k].empty() ? "" : "type " + firsts[k] + "\n") << "key Enter\nkey Enter\n";
        script << "key Alt+w\ntype out" << k << out << "\nkey Enter\n";
    }
    script << "key Alt+x\n";
    script.close();
    ASSERT_TRUE(sh("cd " + dir + " && mkdir -p state && XDG_STATE_HOME=" + dir + "/state " GLYPHED_BUILD_DIR
                   "/glyphed --headless --script script.txt >/dev/null 2>&1; test $? = 1"));
}

// Alt+L then Alt+W gives the font back, and the same font as the converter
// makes of it: X11's BDF (through pcf2bdf) and their PCF to BDF mean what
// the source does, as read plainly and as bdftopcf and pcf2bdf read them
// again; a console font to PSF gives kbd the same table and glyphs; all of
// Unifont, in the two parts the editor opens it in, comes back line for
// line as .hex, and as the font hex2bdf makes of it.
TEST(RoundTrip, FontsThroughTheEditor) {
    std::vector<std::string> fonts = sample({"/usr/share/fonts/X11/misc", "/usr/share/fonts/X11/75dpi"}, ".pcf.gz", 40);
    std::vector<std::string> consoles = sample({"/usr/share/consolefonts"}, ".psf.gz", 25);
    if (fonts.size() < 10 || consoles.size() < 10 || !tool("pcf2bdf") || !tool("bdftopcf") || !tool("psfxtable"))
        GTEST_SKIP() << "X11 or console fonts or their tools missing";
    std::string dir = tempdir("editor-roundtrip");
    std::vector<std::string> bdfs, kept;
    for (const std::string& f : fonts) {
        std::string bdf = dir + "/src" + std::to_string(bdfs.size()) + ".bdf";
        ASSERT_TRUE(sh("pcf2bdf -o " + bdf + " " + f));
        // A font past the set's 32767 glyphs loads in parts, from a code asked for.
        if (meaning(bdf).glyphs.size() > 32767) continue;
        bdfs.push_back(bdf);
        kept.push_back(f);
    }
    fonts = kept;
    ASSERT_NO_FATAL_FAILURE(through_the_editor(dir, bdfs, ".bdf", ".bdf"));
    for (size_t k = 0; k < fonts.size(); k++) {
        SCOPED_TRACE(fonts[k]);
        std::string out = dir + "/out" + std::to_string(k) + ".bdf";
        Meaning src = meaning(bdfs[k]), ours = meaning(out);
        expect_same_meaning(ours, src);
        ASSERT_EQ(convert({bdfs[k], dir + "/conv.bdf"}), 0);
        expect_same_meaning(ours, meaning(dir + "/conv.bdf"));
        ASSERT_TRUE(sh("bdftopcf -o " + dir + "/x.pcf " + out + " && pcf2bdf -o " + dir + "/x.bdf " + dir + "/x.pcf"));
        expect_same_meaning(meaning(dir + "/x.bdf"), src);
        if (HasFatalFailure()) return;
    }
    std::string pcfdir = dir + "/pcf";
    ASSERT_TRUE(sh("mkdir -p " + pcfdir));
    ASSERT_NO_FATAL_FAILURE(through_the_editor(pcfdir, fonts, ".pcf.gz", ".bdf"));
    for (size_t k = 0; k < fonts.size(); k++) {
        SCOPED_TRACE(fonts[k]);
        std::string n = std::to_string(k);
        Meaning ours = meaning(pcfdir + "/out" + n + ".bdf");
        ASSERT_EQ(convert({pcfdir + "/in" + n + ".pcf.gz", pcfdir + "/conv.bdf"}), 0);
        expect_same_meaning(ours, meaning(pcfdir + "/conv.bdf"));
        std::erase_if(ours.glyphs, [](const Meaning::Glyph& g) { return g.encoding.rfind("-1", 0) == 0; });
        expect_same_meaning(ours, meaning(bdfs[k]));
        if (HasFatalFailure()) return;
    }
    std::string psfdir = dir + "/psf";
    ASSERT_TRUE(sh("mkdir -p " + psfdir));
    ASSERT_NO_FATAL_FAILURE(through_the_editor(psfdir, consoles, ".psf.gz", ".psf"));
    for (size_t k = 0; k < consoles.size(); k++) {
        SCOPED_TRACE(consoles[k]);
        std::string n = std::to_string(k);
        ASSERT_EQ(convert({psfdir + "/in" + n + ".psf.gz", psfdir + "/conv.psf"}), 0);
        ASSERT_TRUE(sh("cd " + psfdir + " && zcat in" + n + ".psf.gz > src.psf && psfxtable -i src.psf -o a.psf -ot "
                       "a.txt && psfxtable -i out" + n + ".psf -o b.psf -ot b.txt && cmp -s a.txt b.txt && "
                       "psfxtable -i conv.psf -o c.psf -ot c.txt && cmp -s a.txt c.txt"));
        formats::GlyphSet a = read(slurp(psfdir + "/a.psf")), b = read(slurp(psfdir + "/b.psf")),
                          c = read(slurp(psfdir + "/c.psf"));
        ASSERT_EQ(a.glyphs.size(), b.glyphs.size());
        ASSERT_EQ(c.glyphs.size(), b.glyphs.size());
        for (size_t g = 0; g < a.glyphs.size(); g++) {
            ASSERT_EQ(a.glyphs[g].bits, b.glyphs[g].bits) << g;
            ASSERT_EQ(c.glyphs[g].bits, b.glyphs[g].bits) << g;
        }
    }
    const std::string unifont = "/usr/share/unifont/unifont.hex";
    if (exists(unifont) && tool("hex2bdf")) {
        // Opened from its first glyph (Enter at "from which code"), then from
        // the first code left out: each part as .hex, and of hex2bdf's BDF.
        // A run each: two such sets do not fit the heap at once.
        std::string hexdir = dir + "/hex";
        ASSERT_TRUE(sh("mkdir -p " + hexdir + " && hex2bdf " + unifont + " > " + hexdir + "/u.bdf"));
        std::vector<std::string> lines;
        {
            std::ifstream in(unifont);
            for (std::string l; std::getline(in, l);) lines.push_back(l);
        }
        auto code_at = [&](size_t k) { return lines[k].substr(0, lines[k].find(':')); };
        const size_t part = 32767;
        ASSERT_GT(lines.size(), part);
        ASSERT_LE(lines.size(), 2 * part);
        Meaning bdf = meaning(hexdir + "/u.bdf");
        for (size_t p = 0; p < 2; p++) {
            std::string first = p ? "U+" + code_at(part) : "";
            SCOPED_TRACE(p ? "from " + first : "from the first glyph");
            size_t from = p * part, to = std::min(lines.size(), from + part);
            std::string in = hexdir + "/" + std::to_string(p), bdfin = in + "/bdf";
            ASSERT_TRUE(sh("mkdir -p " + bdfin));
            ASSERT_NO_FATAL_FAILURE(through_the_editor(in, {unifont}, ".hex", ".hex", {first}));
            ASSERT_NO_FATAL_FAILURE(through_the_editor(bdfin, {hexdir + "/u.bdf"}, ".bdf", ".bdf", {first}));
            std::ifstream hex(in + "/out0.hex");
            std::vector<std::string> ours;
            for (std::string l; std::getline(hex, l);) ours.push_back(l);
            EXPECT_TRUE(ours == std::vector<std::string>(lines.begin() + long(from), lines.begin() + long(to)));
            std::string range = "0x" + code_at(from) + "-0x" + code_at(to - 1);
            ASSERT_EQ(convert({"--range", range, hexdir + "/u.bdf", bdfin + "/conv.bdf"}), 0);
            Meaning ed = meaning(bdfin + "/out0.bdf"), want = bdf;
            expect_same_meaning(ed, meaning(bdfin + "/conv.bdf"));
            want.glyphs.assign(bdf.glyphs.begin() + long(from), bdf.glyphs.begin() + long(to));
            expect_same_meaning(ed, want);
        }
    }
    sh("rm -rf " + dir);
}

}  // namespace
