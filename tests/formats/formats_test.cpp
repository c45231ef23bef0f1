// Each format's reader and writer on small sets: what goes in comes out,
// what a target cannot hold is reported, and bad files are refused.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "convert.h"
#include "helpers.h"

using namespace fmttest;
using formats::Format;

namespace {

struct Case {
    Format format;
    const char* name;
    int w, h, count;
    bool codes;
};

// Sets each format holds whole: they come back glyph for glyph.
TEST(Formats, RoundTripEachFormat) {
    const Case cases[] = {
        {Format::glyphset, "a.set", 13, 9, 5, false},       {Format::glyphset, "b.set", 300, 1, 2, false},
        {Format::bdf, "a.bdf", 12, 20, 40, true},           {Format::bdf, "b.bdf", 1, 1, 1, false},
        {Format::psf2, "a.psf", 11, 18, 300, true},         {Format::psf2, "a.psf.gz", 8, 16, 256, false},
        {Format::psf1, "a.psf1", 8, 14, 256, true},         {Format::psf1, "b.psf1", 8, 8, 512, false},
        {Format::hex, "a.hex", 16, 16, 70, true},           {Format::hex, "b.hex", 32, 16, 3, true},
        {Format::sheet, "a.png", 7, 11, 37, true},          {Format::sheet, "b.png", 16, 16, 1, false},
        {Format::libfont, "ENGKOP.FNT", 8, 16, 128, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        formats::GlyphSet in = pattern(c.w, c.h, c.count, c.codes);
        formats::WriteOptions o;
        o.name = c.name;
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(formats::losses(in, c.format, o).empty() || c.format == Format::libfont);
        ASSERT_TRUE(formats::write(in, c.format, o, &bytes, &error)) << error;
        Format found;
        formats::GlyphSet back = read(bytes, c.name, &found);
        ASSERT_EQ(back.width, c.w) << back.font_name;
        EXPECT_EQ(found, c.format == Format::psf1 ? Format::psf1 : c.format);
        EXPECT_EQ(back.height, c.h);
        ASSERT_EQ(back.glyphs.size(), in.glyphs.size());
        for (size_t k = 0; k < in.glyphs.size(); k++) {
            EXPECT_EQ(back.glyphs[k].bits, in.glyphs[k].bits) << "glyph " << k;
            if (c.codes) {
                EXPECT_EQ(back.glyphs[k].code, in.glyphs[k].code) << "glyph " << k;
            }
        }
    }
}

// The glyph-set file against a plain reading of its records: any bit
// phase, the bits outside the glyph ignored, a partial last record dropped.
TEST(Formats, GlyphSetFileAnyPhase) {
    std::mt19937 rng(7);
    for (int round = 0; round < 200; round++) {
        int w = 1 + int(rng() % 40), h = 1 + int(rng() % 20), count = 1 + int(rng() % 4);
        size_t r = formats::glyphset_record_size(w, h);
        std::vector<uint8_t> file(r * size_t(count) + rng() % r);
        for (auto& b : file) b = uint8_t(rng());
        std::vector<std::vector<int>> pixels{size_t(count)};
        for (int k = 0; k < count; k++) {
            uint8_t* rec = file.data() + size_t(k) * r;
            int phase = int(rng() % 8), n = (phase + w - 1) / 8 + 1;
            rec[0] = uint8_t(w), rec[1] = uint8_t(w >> 8), rec[2] = uint8_t(h), rec[3] = 0;
            rec[4] = uint8_t(phase), rec[5] = 0, rec[6] = uint8_t(n), rec[7] = 0;
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    int bit = phase + x;
                    pixels[size_t(k)].push_back(rec[8 + y * n + bit / 8] >> (7 - bit % 8) & 1);
                }
        }
        formats::GlyphSet s = read(file);
        ASSERT_EQ(s.width, w) << s.font_name;
        ASSERT_EQ(s.glyphs.size(), size_t(count));
        for (int k = 0; k < count; k++)
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    ASSERT_EQ(formats::ink(s, s.glyphs[size_t(k)], x, y),
                              pixels[size_t(k)][size_t(y * w + x)]);
    }
}

// What each target cannot hold is said before writing, and the file is
// what the report says it is.
TEST(Formats, LossReport) {
    struct LossCase {
        Format format;
        const char* name;
        formats::GlyphSet set;
        formats::Loss::Kind kind;
        long count;
        size_t glyphs_after;
    };
    formats::GlyphSet seq = pattern(8, 16, 3, true);
    seq.glyphs[1].unicode = {U"\U0001F600", U"a\u0301"};
    formats::GlyphSet mixed = pattern(8, 16, 4, true);
    mixed.glyphs[2].code = -1;
    const LossCase cases[] = {
        {Format::psf1, "a.psf", pattern(8, 16, 600, false), formats::Loss::glyphs_dropped, 88, 512},
        {Format::psf1, "a.psf", pattern(8, 16, 300, false), formats::Loss::glyphs_padded, 212, 512},
        {Format::psf1, "a.psf", seq, formats::Loss::sequences_dropped, 1, 256},
        {Format::psf1, "a.psf", pattern(9, 16, 10, false), formats::Loss::size_changed, 10, 256},
        {Format::hex, "a.hex", pattern(8, 20, 5, true), formats::Loss::size_changed, 5, 5},
        {Format::hex, "a.hex", mixed, formats::Loss::uncoded_dropped, 1, 3},
        {Format::glyphset, "a.set", pattern(8, 16, 5, true), formats::Loss::codes_dropped, 5, 5},
        {Format::bdf, "a.bdf", seq, formats::Loss::sequences_dropped, 1, 4},
        {Format::libfont, "EGRKOP.FNT", pattern(8, 16, 130, false), formats::Loss::glyphs_dropped, 2, 128},
        {Format::libfont, "HGRKOP.FNT", pattern(8, 16, 128, false), formats::Loss::size_changed, 128, 128},
    };
    for (const LossCase& c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + std::to_string(int(c.kind)));
        formats::WriteOptions o;
        o.name = c.name;
        std::vector<formats::Loss> ls = formats::losses(c.set, c.format, o);
        bool said = false;
        for (const formats::Loss& l : ls)
            if (l.kind == c.kind) {
                said = true;
                EXPECT_EQ(l.count, c.count) << l.text;
            }
        EXPECT_TRUE(said);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(formats::write(c.set, c.format, o, &bytes, &error)) << error;
        formats::ReadOptions ro;
        ro.name = c.name;
        formats::GlyphSet back;
        ASSERT_TRUE(formats::read_as(c.format, bytes.data(), bytes.size(), ro, &back, &error)) << error;
        EXPECT_EQ(back.glyphs.size(), c.glyphs_after);
    }
    // A set each target holds whole has nothing to report.
    EXPECT_TRUE(formats::losses(pattern(8, 16, 256, true), Format::psf1, {}).empty());
}

// Truncated, malformed and hostile files: a reason, never a crash or a read
// past the buffer (the sanitizer build checks that).
TEST(Formats, BadInputRefused) {
    formats::GlyphSet s = pattern(10, 12, 20, true);
    for (auto [f, name] : {std::pair{Format::bdf, "x.bdf"},
                           {Format::psf2, "x.psf"},
                           {Format::hex, "x.hex"},
                           {Format::sheet, "x.png"},
                           {Format::psf2, "x.psf.gz"}}) {
        SCOPED_TRACE(name);
        formats::WriteOptions o;
        o.name = name;
        std::vector<uint8_t> good;
        std::string error;
        ASSERT_TRUE(formats::write(s, f, o, &good, &error)) << error;
        // Cut anywhere: refused with a reason, or (cut between .hex lines) fewer glyphs.
        for (size_t cut = 0; cut < good.size(); cut += 1 + good.size() / 300) {
            std::vector<uint8_t> part(good.begin(), good.begin() + long(cut));
            formats::GlyphSet back;
            formats::ReadOptions ro;
            if (formats::read_any(part.data(), part.size(), ro, &back, &error))
                EXPECT_LT(back.glyphs.size(), s.glyphs.size()) << "cut at " << cut;
            else
                EXPECT_FALSE(error.empty());
        }
    }
    auto bytes = [](std::string t) { return std::vector<uint8_t>(t.begin(), t.end()); };
    std::vector<uint8_t> psf2 = {0x72, 0xB5, 0x4A, 0x86, 0, 0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0,
                                 0xFF, 0xFF, 0xFF, 0x7F, 2, 0, 0, 0, 16, 0, 0, 0, 8, 0, 0, 0};
    std::vector<uint8_t> psf1 = {0x36, 0x04, 2, 1};
    psf1.resize(4 + 256, 0);  // table missing
    const std::vector<uint8_t> hostile[] = {
        psf2,
        psf1,
        bytes("STARTFONT 2.1\nFONTBOUNDINGBOX 99999 99999 0 0\nCHARS 1\nENDFONT\n"),
        bytes("STARTFONT 2.1\nFONTBOUNDINGBOX 8 8 0 0\nSTARTCHAR a\nENCODING 65\nBBX 8 8 0 "
              "0\nBITMAP\nFF\nZZ\n"),
        bytes("STARTFONT 2.1\nFONTBOUNDINGBOX 8 8 0 0\nSTARTCHAR a\nENCODING 65\nBBX 16 2 0 "
              "0\nBITMAP\nF\nF\nENDCHAR\nENDFONT\n"),
        bytes("0041:00000000000000000000000000000000\n0042:0000\n"),
        bytes("0041:0000000000000000000000000000000G\n"),
        {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3, 1, 2, 3},
        bytes("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x40\0\0\0\x40\0\x08\x00\0\0\0"),
    };
    for (const auto& h : hostile) {
        formats::GlyphSet back;
        std::string error;
        EXPECT_FALSE(formats::read_any(h.data(), h.size(), {}, &back, &error));
        EXPECT_FALSE(error.empty());
    }
}

// Small files that claim a large font are refused before the memory is
// taken, whatever the format; codes stay 32-bit numbers on every path.
TEST(Formats, LimitsHoldAgainstSmallFiles) {
    auto bytes = [](const std::string& t) { return std::vector<uint8_t>(t.begin(), t.end()); };
    auto le32 = [](std::vector<uint8_t>* v, uint32_t x) {
        for (int i = 0; i < 4; i++) v->push_back(uint8_t(x >> (8 * i)));
    };
    // PSF2 of 1x1 glyphs, more of them than a font may have (packed: 16 KB).
    std::vector<uint8_t> psf2 = {0x72, 0xB5, 0x4A, 0x86};
    for (uint32_t x : {0u, 32u, 0u, 16u << 20, 1u, 1u, 1u}) le32(&psf2, x);
    psf2.resize(psf2.size() + (16 << 20), 0);
    std::vector<uint8_t> packed;
    ASSERT_TRUE(formats::gzip(psf2, &packed));
    // BDF glyphs of one pixel each on a 1024 x 1024 cell: 5000 of them would be 640 MiB.
    std::string bdf = "STARTFONT 2.1\nFONTBOUNDINGBOX 1024 1024 0 0\nCHARS 5000\n";
    for (int k = 0; k < 5000; k++) bdf += "STARTCHAR a\nENCODING 65\nBBX 1 1 0 0\nBITMAP\n80\nENDCHAR\n";
    bdf += "ENDFONT\n";
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    const Case too_large[] = {{"packed PSF2", packed}, {"BDF on a large cell", bytes(bdf)}};
    for (const Case& c : too_large) {
        formats::GlyphSet back;
        std::string error;
        EXPECT_FALSE(formats::read_any(c.file.data(), c.file.size(), {}, &back, &error)) << c.what;
        EXPECT_NE(error.find(" too large"), std::string::npos) << c.what << ": " << error;
    }

    // The largest code goes through every format that holds it, and back.
    formats::GlyphSet top = read(bytes("7FFFFFFF:00000000000000000000000000000000\n"
                                       "00000041:00000000000000000000000000000000\n"));
    for (Format f : {Format::bdf, Format::hex, Format::sheet}) {
        std::vector<uint8_t> out;
        std::string error;
        ASSERT_TRUE(formats::write(top, f, {}, &out, &error)) << error;
        formats::GlyphSet back = read(out);
        bool kept = std::any_of(back.glyphs.begin(), back.glyphs.end(),
                                [](const formats::Glyph& g) { return g.code == 0x7FFFFFFF; });
        EXPECT_EQ(kept, f != Format::sheet) << formats::format_word(f);
    }
    // A font's ascent and descent, however large, only place its cell.
    std::string dir = tempdir("limits");
    std::string tall = "STARTFONT 2.1\nFONTBOUNDINGBOX 16 20 0 -999999999\nSTARTPROPERTIES 3\n"
                       "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nFONT_ASCENT 2000000000\n"
                       "ENDPROPERTIES\nCHARS 1\nSTARTCHAR ga\nENCODING 44032\nBBX 16 20 0 -999999999\nBITMAP\n";
    for (int y = 0; y < 20; y++) tall += y == 5 ? "FFFF\n" : "0000\n";
    spit(dir + "/tall.bdf", bytes(tall + "ENDCHAR\nENDFONT\n"));
    std::ostringstream out, err;
    EXPECT_EQ(front::convert_main({"--to", "hankop", dir + "/tall.bdf", dir + "/HANKOP.FNT"}, out, err), 0)
        << err.str();
    sh("rm -rf " + dir);
    // Runs of codes that would pass it are refused, read or written.
    struct Run {
        Format f;
        int32_t first;
        int count;
        bool ok;
    };
    const Run runs[] = {{Format::sheet, 0x7FFFFFFF, 1, true}, {Format::sheet, 0x7FFFFFFF, 2, false},
                        {Format::hex, 0x7FFFFFFF, 1, true},   {Format::hex, 0x7FFFFFFE, 3, false},
                        {Format::bdf, 0x7FFFFFFE, 3, false},  {Format::c, 0x7FFFFFFE, 3, false},
                        {Format::sheet, -1, 2, true}};
    for (const Run& r : runs) {
        formats::WriteOptions o;
        o.first = r.first;
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_EQ(formats::write(pattern(8, 8, r.count, false), r.f, o, &out, &error), r.ok)
            << formats::format_word(r.f) << " from " << r.first << ": " << error;
    }
    // A white 1-bit sheet of 8 x 16, with our layout chunk or without.
    auto sheet = [](const std::string& layout) {
        std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        auto chunk = [&](const char* type, std::vector<uint8_t> d) {
            for (int i = 3; i >= 0; i--) png.push_back(uint8_t(d.size() >> (8 * i)));
            d.insert(d.begin(), type, type + 4);
            uint32_t crc = uint32_t(crc32(0, d.data(), uInt(d.size())));
            png.insert(png.end(), d.begin(), d.end());
            for (int i = 3; i >= 0; i--) png.push_back(uint8_t(crc >> (8 * i)));
        };
        chunk("IHDR", {0, 0, 0, 8, 0, 0, 0, 16, 1, 0, 0, 0, 0});
        if (!layout.empty()) {
            std::string t = std::string("glyphed-sheet") + '\0' + layout;
            chunk("tEXt", std::vector<uint8_t>(t.begin(), t.end()));
        }
        std::vector<uint8_t> raw, z(256);
        for (int y = 0; y < 16; y++) raw.insert(raw.end(), {0, 0xFF});
        uLongf zn = z.size();
        compress(z.data(), &zn, raw.data(), uLong(raw.size()));
        z.resize(zn);
        chunk("IDAT", z);
        chunk("IEND", {});
        return png;
    };
    formats::ReadOptions far;
    far.width = far.height = 8;
    far.first = 0x7FFFFFFF;
    for (const auto& [png, o] : {std::pair{sheet("width=8 height=8 columns=1 count=2 first=9223372036854775807"),
                                           formats::ReadOptions{}},
                                 {sheet(""), far}}) {
        formats::GlyphSet back;
        std::string error;
        EXPECT_FALSE(formats::read_any(png.data(), png.size(), o, &back, &error));
        EXPECT_NE(error.find("pass 2147483647"), std::string::npos) << error;
    }
    far.first = 0x7FFFFFFE;
    formats::GlyphSet two;
    std::vector<uint8_t> foreign = sheet("");
    std::string error;
    ASSERT_TRUE(formats::read_any(foreign.data(), foreign.size(), far, &two, &error)) << error;
    EXPECT_EQ(two.glyphs[1].code, 0x7FFFFFFF);
    std::vector<uint8_t> png;
    // A sheet is made only as large as its reader takes.
    formats::WriteOptions wide;
    wide.columns = 65536;
    EXPECT_FALSE(formats::write(pattern(1024, 4, 70000, false), Format::sheet, wide, &png, &error));
    EXPECT_NE(error.find("past what a PNG sheet holds"), std::string::npos) << error;
}

// Content decides, never the name; a valid glyph-set file is always one,
// and the library's headerless files are known by name and size.
// A file that does not read back as meant is never reported as written:
// the bytes made whole and checked after, and a BDF made and checked a
// piece at a time, each with ink its writer leaves out of a glyph's box.
TEST(Formats, ReadBackCatchesWhatWasNotMeant) {
    std::string error;
    formats::WriteOptions o;
    o.name = "x.bdf";
    formats::Encoded whole, pieces;
    ASSERT_TRUE(formats::encode(pattern(16, 16, 40, true), Format::bdf, o, &whole, &error)) << error;
    ASSERT_TRUE(formats::verify(whole, &error)) << error;
    ASSERT_TRUE(formats::in_pieces(Format::bdf, o.name));
    ASSERT_TRUE(formats::prepare(pattern(16, 16, 40, true), Format::bdf, o, &pieces, &error)) << error;
    std::vector<uint8_t> out;
    formats::Put put = [&](const uint8_t* d, size_t n, std::string*) { return out.insert(out.end(), d, d + n), true; };
    ASSERT_TRUE(formats::emit(pieces, put, &error)) << error;
    EXPECT_EQ(out, whole.bytes);
    // Ink the file does not have; a box its writer cuts the ink to.
    whole.meant.glyphs[30].bits[5] ^= 0x10;
    EXPECT_FALSE(formats::verify(whole, &error));
    EXPECT_EQ(error, "glyph 31 reads back differently from the file");
    pieces.meant.glyphs[30].box = {1, 1, 0, 0, true};
    error.clear();
    EXPECT_FALSE(formats::emit(pieces, put, &error));
    EXPECT_EQ(error, "glyph 31 reads back differently from the file");
    // A piece the file does not take stops the writing with its reason.
    formats::Put full = [](const uint8_t*, size_t, std::string* why) { return *why = "disk full", false; };
    EXPECT_FALSE(formats::emit(pieces, full, &error));
    EXPECT_EQ(error, "disk full");
}

TEST(Formats, DetectionByContent) {
    std::vector<uint8_t> bdf, gs;
    std::string error;
    ASSERT_TRUE(formats::write(pattern(8, 16, 3, true), Format::bdf, {}, &bdf, &error));
    EXPECT_EQ(formats::detect(bdf.data(), bdf.size(), "font.psf"), Format::bdf);
    // A glyph-set file of exactly ENGKOP.FNT's size, under its name.
    formats::GlyphSet sixteen = pattern(8, 16, 1, false);
    ASSERT_EQ(formats::glyphset_record_size(8, 16), 40u);
    sixteen.glyphs.resize(2048 / 40);
    sixteen.glyphs.resize(2048 / 40, formats::blank(sixteen));
    ASSERT_TRUE(formats::write(sixteen, Format::glyphset, {}, &gs, &error));
    gs.resize(2048, 0);
    EXPECT_EQ(formats::detect(gs.data(), gs.size(), "ENGKOP.FNT"), Format::glyphset);
    std::vector<uint8_t> font = slurp(GLYPHED_SOURCE_DIR "/fonts/ENGKOP.FNT");
    EXPECT_EQ(formats::detect(font.data(), font.size(), "dir/engkop.fnt"), Format::libfont);
    EXPECT_EQ(formats::detect(font.data(), font.size(), "other.fnt"), Format::none);
    font.pop_back();
    EXPECT_EQ(formats::detect(font.data(), font.size(), "ENGKOP.FNT"), Format::none);
}

// The library's own five files read back and write out byte for byte.
TEST(Formats, LibraryFontFilesByteForByte) {
    for (const char* name : {"HANKOP.FNT", "HGRKOP.FNT", "KSSKOP.FNT", "ENGKOP.FNT", "EGRKOP.FNT"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> file = slurp(std::string(GLYPHED_SOURCE_DIR "/fonts/") + name), out;
        formats::GlyphSet s = read(file, name);
        ASSERT_GT(s.width, 0) << s.font_name;
        formats::WriteOptions o;
        o.name = name;
        std::string error;
        EXPECT_TRUE(formats::losses(s, Format::libfont, o).empty());
        ASSERT_TRUE(formats::write(s, Format::libfont, o, &out, &error)) << error;
        EXPECT_EQ(out, file);
    }
    // KSS glyph 188 draws 0xDA 0x31, glyph 60 both 0xD9 0x6D and 0xD9 0x7F.
    formats::GlyphSet kss = read(slurp(GLYPHED_SOURCE_DIR "/fonts/KSSKOP.FNT"), "KSSKOP.FNT");
    EXPECT_EQ(kss.glyphs[188].code, 0xDA31);
    EXPECT_EQ(kss.glyphs[60].code, 0xD96D);
    EXPECT_EQ(kss.glyphs[78].code, 0xD991);
    EXPECT_EQ(kss.glyphs[1127].code, 0xDEFE);
}

// A sheet of ours loads back unasked; one without our layout loads with the
// size and columns given.
TEST(Formats, SheetLayout) {
    formats::GlyphSet s = pattern(5, 9, 23, true);
    formats::WriteOptions o;
    o.columns = 7;
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(formats::write(s, Format::sheet, o, &png, &error)) << error;
    formats::GlyphSet back = read(png);
    ASSERT_EQ(back.glyphs.size(), 23u) << back.font_name;
    EXPECT_EQ(back.glyphs[22].code, 0x41 + 22);
    // Cut our tEXt chunk out: a plain sheet of 7 x 4 cells.
    const char key[] = "tEXt";
    auto at = std::search(png.begin(), png.end(), key, key + 4);
    ASSERT_NE(at, png.end());
    size_t start = size_t(at - png.begin()) - 4;
    size_t len = size_t(png[start]) << 24 | size_t(png[start + 1]) << 16 | size_t(png[start + 2]) << 8 |
                 png[start + 3];
    png.erase(png.begin() + long(start), png.begin() + long(start + 12 + len));
    formats::GlyphSet plain;
    EXPECT_FALSE(formats::read_any(png.data(), png.size(), {}, &plain, &error));
    formats::ReadOptions ro;
    ro.width = 5, ro.height = 9, ro.columns = 7;
    ASSERT_TRUE(formats::read_any(png.data(), png.size(), ro, &plain, &error)) << error;
    ASSERT_EQ(plain.glyphs.size(), 28u);
    for (size_t k = 0; k < 23; k++) EXPECT_EQ(plain.glyphs[k].bits, s.glyphs[k].bits);
    EXPECT_EQ(plain.glyphs[23].bits, formats::blank(plain).bits);
}

// The command line: exit codes, one line on error, OUT untouched then.
TEST(Convert, CommandLine) {
    std::string dir = tempdir("convert");
    std::vector<uint8_t> bdf;
    std::string error;
    ASSERT_TRUE(formats::write(pattern(8, 16, 10, true), Format::bdf, {}, &bdf, &error));
    spit(dir + "/in.bdf", bdf);
    spit(dir + "/bad.bdf", std::vector<uint8_t>(bdf.begin(), bdf.begin() + 300));
    spit(dir + "/old.hex", {'k', 'e', 'e', 'p'});
    auto run = [](std::vector<std::string> args, std::string* out, std::string* err) {
        std::ostringstream o, e;
        int rc = front::convert_main(args, o, e);
        *out = o.str();
        *err = e.str();
        return rc;
    };
    std::string out, err;
    EXPECT_EQ(run({"--help"}, &out, &err), 0);
    for (const char* word : {"glyphset", "bdf", "psf2", "psf1", "hex", "png", "fnt", ".gz"})
        EXPECT_NE(out.find(word), std::string::npos) << word;

    EXPECT_EQ(run({dir + "/in.bdf", dir + "/out.psf.gz"}, &out, &err), 0) << err;
    // PSF holds no names, nor the font's own words.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    EXPECT_NE(err.find("10 glyph names are left out"), std::string::npos) << err;
    formats::Format found;
    formats::GlyphSet back = read(slurp(dir + "/out.psf.gz"), "", &found);
    EXPECT_EQ(found, Format::psf2);
    EXPECT_EQ(back.glyphs.size(), 10u);
    EXPECT_EQ(run({"--to", "psf1", dir + "/in.bdf", dir + "/out.any"}, &out, &err), 0);
    EXPECT_NE(err.find("246 blank glyphs"), std::string::npos) << err;

    // Failures: one line, exit non-zero, OUT as it was, no temporary left.
    for (auto args : std::vector<std::vector<std::string>>{{dir + "/bad.bdf", dir + "/old.hex"},
                                                           {dir + "/missing.bdf", dir + "/old.hex"},
                                                           {dir + "/old.hex", dir + "/old.hex"},
                                                           {dir, dir + "/old.hex"}}) {
        EXPECT_EQ(run(args, &out, &err), 1) << args[0];
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(slurp(dir + "/old.hex"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    }
    EXPECT_EQ(run({dir + "/in.bdf", dir + "/out.unknown"}, &out, &err), 2);
    EXPECT_EQ(run({"--size", "0x3", dir + "/in.bdf", dir + "/o.bdf"}, &out, &err), 2);
    // Nothing else is left in the folder: no temporary file.
    EXPECT_TRUE(
        sh("test \"$(ls -A " + dir + " | tr '\\n' ' ')\" = 'bad.bdf in.bdf old.hex out.any out.psf.gz '"));
    sh("rm -rf " + dir);
}

// OUT as the file system has it: names up to the longest a folder takes,
// things that are not files, a link to nothing, a file with other links.
TEST(Convert, OutputFiles) {
    std::string dir = tempdir("convert_out");
    std::vector<uint8_t> bdf;
    std::string error;
    ASSERT_TRUE(formats::write(pattern(8, 16, 10, true), Format::bdf, {}, &bdf, &error));
    spit(dir + "/in.bdf", bdf);
    auto run = [](std::vector<std::string> args, std::string* err) {
        std::ostringstream o, e;
        int rc = front::convert_main(args, o, e);
        *err = e.str();
        return rc;
    };
    std::string err;
    for (size_t n : {249, 255}) {
        std::string name = dir + "/" + std::string(n - 4, 'a') + ".bdf";
        EXPECT_EQ(run({dir + "/in.bdf", name}, &err), 0) << n << ": " << err;
        EXPECT_EQ(slurp(name), bdf) << n;
    }
    struct Refused {
        std::vector<std::string> args;
        const char* why;
    };
    const Refused refused[] = {
        {{"--to", "bdf", dir + "/in.bdf", "/dev/null"}, "/dev/null: not a plain file\n"},
        {{"--to", "bdf", dir + "/in.bdf", "/proc/self/mem"}, "/proc/self/mem: not a plain file\n"},
        {{"/proc/self/mem", dir + "/x.bdf"}, "/proc/self/mem: not a plain file\n"},
        {{dir + "/in.bdf", dir + "/nodir/x.bdf"}, "x.bdf: no such file or folder\n"},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(run(r.args, &err), 1) << r.args.back();
        EXPECT_TRUE(err.size() >= std::strlen(r.why) && err.compare(err.size() - std::strlen(r.why), std::string::npos,
                                                                      r.why) == 0)
            << err;
    }
    // Through a link to nothing, a convert that fails (a file size limit)
    // makes nothing; one that succeeds makes the link's target.
    ASSERT_TRUE(sh("ln -s made.bdf " + dir + "/link.bdf"));
    pid_t pid = fork();
    if (pid == 0) {
        struct rlimit lim = {100, 100};
        setrlimit(RLIMIT_FSIZE, &lim);
        std::string e;
        _exit(run({dir + "/in.bdf", dir + "/link.bdf"}, &e));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_FALSE(sh("test -e " + dir + "/made.bdf"));
    EXPECT_EQ(run({dir + "/in.bdf", dir + "/link.bdf"}, &err), 0) << err;
    EXPECT_TRUE(sh("test -L " + dir + "/link.bdf"));
    EXPECT_EQ(slurp(dir + "/made.bdf"), bdf);
    // A file with another link is written in place, and that is said first.
    ASSERT_TRUE(sh("echo old > " + dir + "/one.bdf && ln " + dir + "/one.bdf " + dir + "/two.bdf"));
    EXPECT_EQ(run({dir + "/in.bdf", dir + "/one.bdf"}, &err), 0) << err;
    EXPECT_NE(err.find("one.bdf: written in place"), std::string::npos) << err;
    EXPECT_EQ(slurp(dir + "/two.bdf"), bdf);
    sh("rm -rf " + dir);
}

}  // namespace
