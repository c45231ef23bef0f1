// What a font file says comes back out: a BDF through our reader and writer
// byte for byte, and into each other format with only what that format
// cannot hold reported.
#include <gtest/gtest.h>

#include <algorithm>

#include "helpers.h"

using namespace fmttest;
using formats::Format;

namespace {

// Comments, properties with the charset among them, a combining mark of
// advance 0 left of its origin, tight boxes, a blank glyph, a box wider than
// its ink, a code outside the charset, SWIDTHs that are not computed ones.
const char* const keep_bdf =
    "STARTFONT 2.1\n"
    "COMMENT Licence: public domain.\n"
    "COMMENT\n"
    "FONT -Test-Keep-Medium-R-Normal--6-60-75-75-P-40-ISO10646-1\n"
    "SIZE 6 75 75\n"
    "FONTBOUNDINGBOX 5 7 -1 -2\n"
    "STARTPROPERTIES 6\n"
    "FAMILY_NAME \"Keep\"\n"
    "CHARSET_REGISTRY \"ISO10646\"\n"
    "CHARSET_ENCODING \"1\"\n"
    "COPYRIGHT \"a \"\"quoted\"\" word\"\n"
    "FONT_ASCENT 5\n"
    "FONT_DESCENT 2\n"
    "ENDPROPERTIES\n"
    "CHARS 4\n"
    "STARTCHAR A\nENCODING 65\nSWIDTH 501 0\nDWIDTH 4 0\nBBX 3 3 0 0\nBITMAP\n40\nA0\nE0\nENDCHAR\n"
    "STARTCHAR acutecomb\nENCODING 769\nSWIDTH 0 0\nDWIDTH 0 0\nBBX 2 1 -1 4\nBITMAP\nC0\nENDCHAR\n"
    "STARTCHAR space\nENCODING 32\nSWIDTH 640 0\nDWIDTH 4 0\nBBX 0 0 0 0\nBITMAP\nENDCHAR\n"
    "STARTCHAR box\nENCODING -1 300\nSWIDTH 800 0\nDWIDTH 5 0\nBBX 5 7 -1 -2\nBITMAP\n00\n00\n20\n00\n00\n00\n00\n"
    "ENDCHAR\n"
    "ENDFONT\n";

std::vector<uint8_t> bytes_of(const char* text) { return std::vector<uint8_t>(text, text + strlen(text)); }

std::string text_of(const std::vector<uint8_t>& d) { return std::string(d.begin(), d.end()); }

std::vector<uint8_t> write_as(const formats::GlyphSet& s, Format f, const std::string& name,
                              std::vector<formats::Loss>* lost = nullptr) {
    formats::WriteOptions o;
    o.name = name;
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(formats::write(s, f, o, &out, &error, lost)) << name << ": " << error;
    return out;
}

long loss_of(const std::vector<formats::Loss>& ls, formats::Loss::Kind k) {
    for (const formats::Loss& l : ls)
        if (l.kind == k) return l.count;
    return 0;
}

TEST(Keep, BdfComesBackByteForByte) {
    formats::GlyphSet s = read(bytes_of(keep_bdf));
    ASSERT_EQ(s.glyphs.size(), 4u) << s.font_name;
    std::vector<formats::Loss> lost;
    EXPECT_EQ(text_of(write_as(s, Format::bdf, "k.bdf", &lost)), keep_bdf);
    EXPECT_TRUE(lost.empty()) << lost[0].text;
    // A font that names no charset gets none.
    std::string none = keep_bdf;
    for (const char* line : {"CHARSET_REGISTRY \"ISO10646\"\n", "CHARSET_ENCODING \"1\"\n"})
        none.erase(none.find(line), strlen(line));
    none.replace(none.find("STARTPROPERTIES 6"), 17, "STARTPROPERTIES 4");
    formats::GlyphSet bare = read(bytes_of(none.c_str()));
    EXPECT_EQ(bare.registry, "");
    EXPECT_EQ(text_of(write_as(bare, Format::bdf, "n.bdf")), none);
    // An edited glyph's ink past its box as read gets the ink's own box, and a
    // glyph with no SWIDTH one from its advance.
    formats::GlyphSet e = s;
    formats::set_ink(e, e.glyphs[0], 4, 0);
    e.glyphs[0].swidth = formats::unset;
    std::string out = text_of(write_as(e, Format::bdf, "e.bdf"));
    EXPECT_NE(out.find("STARTCHAR A\nENCODING 65\nSWIDTH 640 0\nDWIDTH 4 0\nBBX 4 5 0 0\nBITMAP\n"
                       "10\n00\n40\nA0\nE0\nENDCHAR\n"),
              std::string::npos)
        << out;
}

// Into .hex: on Unifont's baseline (2 rows below it), the origin at the left,
// each glyph as wide as its advance in 8s, sorted; what does not fit said.
TEST(Keep, HexStandsOnItsBaseline) {
    formats::GlyphSet s = read(bytes_of(keep_bdf));
    std::vector<formats::Loss> lost;
    std::string hex = text_of(write_as(s, Format::hex, "k.hex", &lost));
    EXPECT_EQ(hex,
              "0020:" + std::string(32, '0') + "\n" +
                  "0041:" + std::string(22, '0') + "40A0E0" + std::string(4, '0') + "\n" +
                  "0301:" + std::string(18, '0') + "80" + std::string(12, '0') + "\n");
    struct {
        formats::Loss::Kind kind;
        long count;
    } said[] = {
        {formats::Loss::size_changed, 1},     // the mark's ink is left of its origin
        {formats::Loss::uncoded_dropped, 1},  // ENCODING -1
        {formats::Loss::widths_changed, 3},   // 4, 0 and 4 become 8
        {formats::Loss::names_dropped, 4},
        {formats::Loss::font_dropped, 6},  // name, size, two properties, two comments (the baseline stays)
        {formats::Loss::codes_dropped, 1},  // the code outside the charset
    };
    for (auto [kind, count] : said) EXPECT_EQ(loss_of(lost, kind), count) << int(kind);
    EXPECT_EQ(lost.size(), std::size(said));
    // And back: the baseline is Unifont's, the glyphs their own widths.
    formats::GlyphSet back = read(bytes_of(hex.c_str()));
    EXPECT_EQ(back.descent, 2);
    EXPECT_EQ(back.glyphs[1].advance, 8);
    std::string bdf = text_of(write_as(back, Format::bdf, "b.bdf"));
    EXPECT_NE(bdf.find("FONTBOUNDINGBOX 8 16 0 -2\n"), std::string::npos) << bdf;
    EXPECT_NE(bdf.find("STARTCHAR uni0041\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 3 3 0 0\n"),
              std::string::npos)
        << bdf;
}

// .hex as Unifont writes it: # comments and blank lines carry nothing, plane 2
// takes five digits, lines go out in ascending order.
TEST(Keep, HexLinesAsUnifontWritesThem) {
    std::string zero(32, '0'), one = "FF" + std::string(30, '0');
    std::string in = "# a comment\n\n20000:" + zero + "\n#another\n0041:" + one + "\n";
    formats::GlyphSet s = read(bytes_of(in.c_str()));
    ASSERT_EQ(s.glyphs.size(), 2u) << s.font_name;
    EXPECT_EQ(text_of(write_as(s, Format::hex, "s.hex")), "0041:" + one + "\n20000:" + zero + "\n");
}

// A PSF's Unicode table: each extra code point a .hex line and a BDF glyph of
// its own; PSF1 keeps it with kbd's mode for sequences.
TEST(Keep, UnicodeTableCodePoints) {
    formats::GlyphSet s = pattern(8, 16, 2, true);
    s.glyphs[0].unicode = {U"A", U"\u0391", U"\u0410", U"A\u0300"};
    s.glyphs[1].unicode = {U"B"};
    s.glyphs[0].code = 'A', s.glyphs[1].code = 'B';
    formats::GlyphSet psf = read(write_as(s, Format::psf2, "t.psf"));
    std::vector<formats::Loss> lost;
    formats::GlyphSet hex = read(write_as(psf, Format::hex, "t.hex", &lost));
    std::vector<int32_t> codes;
    for (const formats::Glyph& g : hex.glyphs) codes.push_back(g.code);
    EXPECT_EQ(codes, (std::vector<int32_t>{'A', 'B', 0x391, 0x410}));
    EXPECT_EQ(hex.glyphs[2].bits, s.glyphs[0].bits);
    EXPECT_EQ(loss_of(lost, formats::Loss::sequences_dropped), 1);
    formats::GlyphSet bdf = read(write_as(psf, Format::bdf, "t.bdf", &lost));
    ASSERT_EQ(bdf.glyphs.size(), 4u);
    EXPECT_EQ(bdf.glyphs[1].code, 0x391);
    EXPECT_EQ(bdf.glyphs[1].name, "uni0391");
    EXPECT_EQ(loss_of(lost, formats::Loss::sequences_dropped), 1);
    std::vector<uint8_t> psf1 = write_as(psf, Format::psf1, "t.psf1");
    EXPECT_EQ(psf1[2], 4);  // sequences, 256 glyphs
    EXPECT_EQ(read(psf1).glyphs[0].unicode, s.glyphs[0].unicode);
}

// PSF holds one width and the console has limits: said, then written.
TEST(Keep, PsfSaysWidthsAndConsoleLimits) {
    struct {
        formats::GlyphSet set;
        Format format;
        formats::Loss::Kind kind;
        long count;
    } cases[] = {
        {pattern(16, 16, 600, false), Format::psf2, formats::Loss::console_glyphs, 600},
        {pattern(16, 16, 2100, false), Format::psf2, formats::Loss::console_bytes, 32 + 2100 * 32},
        {pattern(33, 8, 3, false), Format::psf2, formats::Loss::console_width, 33},
        {pattern(8, 200, 512, false), Format::psf1, formats::Loss::console_bytes, 4 + 512 * 200},
    };
    formats::GlyphSet mixed = pattern(16, 16, 5, true);
    for (size_t k : {1, 3}) {
        mixed.glyphs[k].bits = formats::blank(mixed).bits;
        formats::set_ink(mixed, mixed.glyphs[k], 7, 0);
        mixed.glyphs[k].advance = 8;
    }
    for (auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        std::vector<formats::Loss> lost;
        write_as(c.set, c.format, "c.psf", &lost);
        EXPECT_EQ(loss_of(lost, c.kind), c.count);
    }
    std::vector<formats::Loss> lost;
    write_as(mixed, Format::psf2, "m.psf", &lost);
    EXPECT_EQ(loss_of(lost, formats::Loss::widths_changed), 2);
    EXPECT_EQ(lost.size(), 1u);
    // .hex holds these widths: nothing said.
    write_as(mixed, Format::hex, "m.hex", &lost);
    EXPECT_TRUE(lost.empty());
}

// A sheet keeps the widths and the baseline in its layout.
TEST(Keep, SheetWidthsAndBaseline) {
    formats::GlyphSet s = read(bytes_of(keep_bdf));
    s.glyphs.pop_back();
    formats::GlyphSet back = read(write_as(s, Format::sheet, "k.png"));
    ASSERT_EQ(back.glyphs.size(), 3u) << back.font_name;
    EXPECT_EQ(back.descent, 2);
    EXPECT_EQ(back.xoff, -1);
    for (size_t k = 0; k < 3; k++) EXPECT_EQ(back.glyphs[k].advance, s.glyphs[k].advance);
}

// gzip members one after the other are one file.
TEST(Keep, GzipOfSeveralMembers) {
    std::string a = "0041:" + std::string(32, '0') + "\n", b = "0042:" + std::string(32, 'F') + "\n";
    std::vector<uint8_t> za, zb;
    ASSERT_TRUE(formats::gzip(bytes_of(a.c_str()), &za));
    ASSERT_TRUE(formats::gzip(bytes_of(b.c_str()), &zb));
    za.insert(za.end(), zb.begin(), zb.end());
    EXPECT_EQ(read(za).glyphs.size(), 2u);
    za.push_back(0x42);
    EXPECT_EQ(read(za).width, -1);
}

}  // namespace
