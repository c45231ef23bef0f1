// The BDF and .hex readers against a plain model of each format on files
// made at random: every glyph's pixels, box, code and advance as the model
// places them pixel by pixel, and a fault's line as the model counts it.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "formats.h"
#include "internal.h"

namespace {

using formats::Glyph;
using formats::GlyphSet;

std::string hexdigits(unsigned v, int digits, std::mt19937& r) {
    std::string s;
    for (int d = digits - 1; d >= 0; d--) {
        char c = "0123456789ABCDEF"[v >> (4 * d) & 15];
        if (c >= 'A' && r() % 2) c = char(c - 'A' + 'a');
        s += c;
    }
    return s;
}

// A glyph as the model writes it and expects it back.
struct ModelGlyph {
    int code, advance, w, h, x, y;
    std::vector<std::vector<bool>> px;  // h rows of w
};

// The model's cell: pixel (c, r) of a glyph goes to cell column
// x - cell_x + c and to the cell row that many rows below the cell's top
// as it is above the baseline.
std::vector<uint8_t> model_bits(const ModelGlyph& g, int cw, int ch, int cx, int cy) {
    GlyphSet s;
    s.width = cw;
    s.height = ch;
    Glyph out = formats::blank(s);
    for (int r = 0; r < g.h; r++)
        for (int c = 0; c < g.w; c++) {
            int above = g.y + g.h - 1 - r;  // rows above the baseline
            int col = g.x - cx + c, row = (ch + cy - 1) - above;
            if (g.px[size_t(r)][size_t(c)] && col >= 0 && col < cw && row >= 0 && row < ch)
                formats::set_ink(s, out, col, row);
        }
    return std::vector<uint8_t>(out.bits.begin(), out.bits.end());
}

struct Bdf {
    std::string text;
    int cw, ch, cx, cy;
    std::vector<ModelGlyph> glyphs;
    long bad_line = 0;  // the line of a bad digit put in, 0 for none
};

// Cells and boxes up to `most` pixels wide.
Bdf random_bdf(std::mt19937& r, bool fault, unsigned most) {
    Bdf f;
    f.cw = 1 + int(r() % most), f.ch = 1 + int(r() % 40);
    f.cx = int(r() % 11) - 5, f.cy = -int(r() % 8);
    std::vector<std::string> lines;
    std::string eol = r() % 4 ? "\n" : "\r\n";
    auto line = [&](const std::string& s) { lines.push_back(s); };
    if (r() % 2) line("COMMENT made at random");
    line("STARTFONT 2.1");
    line("FONT -model-Test-Medium-R-Normal--" + std::to_string(f.ch) + "-0-0-0-C-0-ISO10646-1");
    line("SIZE " + std::to_string(f.ch) + " 75 75");
    line("FONTBOUNDINGBOX " + std::to_string(f.cw) + " " + std::to_string(f.ch) + " " + std::to_string(f.cx) + " " +
         std::to_string(f.cy));
    line("STARTPROPERTIES 1");
    line("FONT_ASCENT " + std::to_string(f.ch + f.cy));
    line("ENDPROPERTIES");
    int count = 1 + int(r() % 30);
    // CHARS may be wrong: it is only a hint.
    line("CHARS " + std::to_string(r() % 3 ? count : int(r() % 100)));
    int faulty = fault ? int(r() % unsigned(count)) : -1;
    for (int k = 0; k < count; k++) {
        ModelGlyph g;
        g.code = int(r() % 70000);
        g.advance = int(r() % 50) - 5;
        g.w = int(r() % (most + 6)), g.h = int(r() % 46);
        g.x = int(r() % (most + 9)) - 8, g.y = int(r() % 41) - 10;
        line("STARTCHAR g" + std::to_string(k) + (r() % 5 ? "" : "  "));
        line("ENCODING " + std::to_string(g.code));
        if (r() % 2) line("SWIDTH 500 0");
        line("DWIDTH " + std::to_string(g.advance) + " 0");
        line("BBX " + std::to_string(g.w) + " " + std::to_string(g.h) + " " + std::to_string(g.x) + " " +
             std::to_string(g.y));
        line("BITMAP");
        int bytes = (g.w + 7) / 8;
        bool bad_here = k == faulty && g.h > 0 && bytes > 0;
        int bad_row = bad_here ? int(r() % unsigned(g.h)) : -1;
        for (int row = 0; row < g.h; row++) {
            std::string digits;
            std::vector<bool> px(size_t(g.w));
            for (int b = 0; b < bytes; b++) {
                unsigned v = r() % 256;
                for (int bit = 0; bit < 8; bit++)
                    if (b * 8 + bit < g.w) px[size_t(b * 8 + bit)] = v >> (7 - bit) & 1;
                digits += hexdigits(v, 2, r);
            }
            if (row == bad_row) {
                digits[r() % digits.size()] = 'G';
                f.bad_line = long(lines.size()) + 1;
            }
            // Padding past the box and trailing blanks are no pixels.
            if (r() % 8 == 0) digits += "FF";
            if (r() % 8 == 0) digits += " ";
            line(digits);
            g.px.push_back(px);
        }
        line("ENDCHAR");
        f.glyphs.push_back(g);
    }
    line("ENDFONT");
    for (const std::string& l : lines) f.text += l + eol;
    return f;
}

// Text handed to add in random pieces, mostly under `most` bytes, now and
// then up to `longest`; false at the first piece add refuses.
template <class Add>
bool in_pieces(const std::string& text, std::mt19937& r, unsigned most, unsigned longest, Add add) {
    const uint8_t* d = reinterpret_cast<const uint8_t*>(text.data());
    bool ok = true;
    for (size_t at = 0; ok && at < text.size();) {
        size_t n = std::min<size_t>(1 + r() % (r() % 4 ? most : longest), text.size() - at);
        ok = add(d + at, n);
        at += n;
    }
    return ok;
}

TEST(ReaderModel, BdfAsTheModelPlacesIt) {
    std::mt19937 r(20261221);
    for (int round = 0; round < 300; round++) {
        bool fault = round % 5 == 4;
        // Now and then wider than a row that fits a word.
        Bdf f = random_bdf(r, fault, round % 3 ? 40 : 100);
        GlyphSet s;
        std::string error;
        bool ok = formats::read_bdf(reinterpret_cast<const uint8_t*>(f.text.data()), f.text.size(), &s, &error);
        if (f.bad_line) {
            ASSERT_FALSE(ok) << "round " << round;
            EXPECT_EQ(error, "BDF line " + std::to_string(f.bad_line) + ": bad bitmap digit") << "round " << round;
            continue;
        }
        ASSERT_TRUE(ok) << "round " << round << ": " << error;
        ASSERT_EQ(s.width, f.cw);
        ASSERT_EQ(s.height, f.ch);
        ASSERT_EQ(s.descent, -f.cy);
        ASSERT_EQ(s.glyphs.size(), f.glyphs.size()) << "round " << round;
        for (size_t k = 0; k < f.glyphs.size(); k++) {
            const ModelGlyph& m = f.glyphs[k];
            const Glyph& g = s.glyphs[k];
            std::vector<uint8_t> got(g.bits.begin(), g.bits.end());
            ASSERT_EQ(got, model_bits(m, f.cw, f.ch, f.cx, f.cy)) << "round " << round << " glyph " << k;
            EXPECT_EQ(g.code, m.code);
            EXPECT_EQ(g.advance, m.advance);
            EXPECT_EQ(g.name, "g" + std::to_string(k));
            EXPECT_TRUE(g.box.known && g.box.w == m.w && g.box.h == m.h && g.box.x == m.x && g.box.y == m.y);
        }
    }
}

// A BDF given in pieces of any size reads as it does whole: the same glyphs
// one by one, the same fault on the same line.
TEST(ReaderModel, BdfInPiecesAsWhole) {
    std::mt19937 r(7);
    for (int round = 0; round < 200; round++) {
        Bdf f = random_bdf(r, round % 4 == 3, round % 3 ? 40 : 100);
        if (round % 7 == 6) f.text.resize(r() % f.text.size());  // cut short anywhere
        const uint8_t* d = reinterpret_cast<const uint8_t*>(f.text.data());
        GlyphSet whole, head;
        std::string why_whole, why;
        bool ok_whole = formats::read_bdf(d, f.text.size(), &whole, &why_whole);
        std::vector<Glyph> got;
        formats::Each each = [&](size_t k, const GlyphSet& s, const Glyph& g) {
            EXPECT_EQ(k, got.size());
            EXPECT_EQ(s.width, f.cw);
            got.push_back(g);
        };
        formats::BdfStream stream(&each, r() % 2 ? f.text.size() : 0);
        auto add = [&](const uint8_t* p, size_t n) {
            bool took = stream.add(p, n, &why);
            EXPECT_EQ(took, why.empty()) << "round " << round << ": " << why;
            return took;
        };
        bool one_piece = round % 8 == 0;  // as a small file comes
        bool ok = one_piece ? add(d, f.text.size()) : in_pieces(f.text, r, 200, 5000, add);
        ok = ok && stream.finish(&head, &why);
        ASSERT_EQ(ok, ok_whole) << "round " << round << ": " << why << " / " << why_whole;
        if (!ok) {
            EXPECT_EQ(why, why_whole) << "round " << round;
            continue;
        }
        EXPECT_TRUE(head.glyphs.empty());
        EXPECT_EQ(head.width, whole.width);
        EXPECT_EQ(head.font_name, whole.font_name);
        EXPECT_EQ(head.properties, whole.properties);
        ASSERT_EQ(got.size(), whole.glyphs.size()) << "round " << round;
        for (size_t k = 0; k < got.size(); k++) {
            EXPECT_EQ(got[k].bits, whole.glyphs[k].bits) << "round " << round << " glyph " << k;
            EXPECT_EQ(got[k].code, whole.glyphs[k].code);
            EXPECT_EQ(got[k].name, whole.glyphs[k].name);
        }
    }
}

// A glyph-set file given in pieces of any size reads as it does whole; a
// record whose header is no record's makes it none.
TEST(ReaderModel, GlyphsetInPiecesAsWhole) {
    std::mt19937 r(11);
    for (int round = 0; round < 100; round++) {
        int w = 1 + int(r() % 40), h = 1 + int(r() % 40), count = 1 + int(r() % 20);
        size_t rec = formats::glyphset_record_size(w, h);
        std::vector<uint8_t> file;
        for (int k = 0; k < count; k++) {
            int phase = int(r() % 8), nb = (phase + w - 1) / 8 + 1;
            for (int v : {w, h, phase, nb}) file.push_back(uint8_t(v)), file.push_back(uint8_t(v >> 8));
            for (size_t b = 8; b < rec; b++) file.push_back(uint8_t(r()));
        }
        bool bad = round % 5 == 4 && count > 1;
        if (bad) file[rec * (1 + r() % unsigned(count - 1))] ^= 1;  // a later record's width
        if (r() % 3 == 0)
            for (size_t b = r() % rec; b > 0; b--) file.push_back(uint8_t(r()));  // past the last whole record
        GlyphSet whole, got;
        std::string why;
        bool ok_whole = formats::read_glyphset(file.data(), file.size(), &whole, &why);
        formats::GlyphsetRecords records;
        bool ok = records.begin(file.data(), file.size(), file.size());
        for (size_t at = 0; ok && at < file.size();) {
            size_t n = std::min<size_t>(1 + r() % (2 * rec), file.size() - at);
            ok = records.add(file.data() + at, n);
            at += n;
        }
        ok = ok && records.finish(&got, &why);
        ASSERT_EQ(ok, !bad) << "round " << round;
        ASSERT_EQ(ok_whole, !bad) << "round " << round;
        if (bad) continue;
        ASSERT_EQ(got.width, whole.width);
        ASSERT_EQ(got.glyphs.size(), whole.glyphs.size());
        for (size_t k = 0; k < got.glyphs.size(); k++)
            ASSERT_EQ(got.glyphs[k].bits, whole.glyphs[k].bits) << "round " << round << " glyph " << k;
    }
}

// A .hex file of any lines: glyphs, comments and blank lines of any length,
// either line end, and now and then a line that is none.
std::string random_hex(std::mt19937& r) {
    std::string text;
    std::string eol = r() % 4 ? "\n" : "\r\n";
    for (int k = 0, count = 1 + int(r() % 30); k < count; k++) {
        switch (r() % 10) {
        case 0: text += "#" + std::string(r() % 2 ? r() % 20 : r() % 700, 'c') + eol; break;
        case 1: text += eol; break;
        case 2:
            if (r() % 3 == 0) {
                // too long, too short, a code too long, a bad digit
                const char* bad[] = {":", "12345678A:", "41:0", "4X:"};
                text += bad[r() % 4] + std::string(r() % 2 ? 32 : 400, '0') + eol;
                break;
            }
            [[fallthrough]];
        default:
            text += hexdigits(r() % 0x110000, 4 + int(r() % 3), r) + ":";
            for (int b = 0, n = 16 * (1 + int(r() % 4)); b < n; b++) text += hexdigits(r() % 256, 2, r);
            text += eol;
        }
    }
    if (r() % 3 == 0) text.resize(text.size() - eol.size());  // no end to the last line
    return text;
}

// BDF and .hex given to the converter's reader in pieces of any size read
// as they do whole, glyphs kept and faults told alike.
TEST(ReaderModel, TextInPiecesAsWhole) {
    std::mt19937 r(5);
    for (int round = 0; round < 400; round++) {
        std::string text = round % 2 ? random_hex(r) : random_bdf(r, round % 8 == 6, 40).text;
        if (round % 2 == 0 && round % 7 == 4) text.resize(r() % text.size());  // cut short anywhere
        const uint8_t* d = reinterpret_cast<const uint8_t*>(text.data());
        GlyphSet whole, got;
        std::string why_whole, why;
        bool ok_whole = formats::read_any(d, text.size(), {}, &whole, &why_whole);
        formats::PieceReader pieces;
        // A head that tells neither (a long comment first) has the file read whole.
        bool ok = pieces.begin(d, std::min<size_t>(text.size(), 1000), r() % 2 ? text.size() : 0);
        if (!ok) continue;
        ok = in_pieces(text, r, 100, 3000, [&](const uint8_t* p, size_t n) { return pieces.add(p, n, &why); });
        ok = ok && pieces.finish(&got, &why);
        ASSERT_EQ(ok, ok_whole) << "round " << round << ": " << why << " / " << why_whole;
        if (!ok) {
            EXPECT_EQ(why, why_whole) << "round " << round;
            continue;
        }
        EXPECT_EQ(got.width, whole.width);
        ASSERT_EQ(got.glyphs.size(), whole.glyphs.size()) << "round " << round;
        for (size_t k = 0; k < got.glyphs.size(); k++) {
            EXPECT_EQ(got.glyphs[k].bits, whole.glyphs[k].bits) << "round " << round << " glyph " << k;
            EXPECT_EQ(got.glyphs[k].code, whole.glyphs[k].code);
            EXPECT_EQ(got.glyphs[k].advance, whole.glyphs[k].advance);
        }
    }
}

TEST(ReaderModel, HexAsTheModelReadsIt) {
    std::mt19937 r(1221);
    for (int round = 0; round < 300; round++) {
        bool fault = round % 5 == 4;
        std::string text;
        struct Line {
            int code, width;
            std::vector<uint8_t> rows;  // 16 rows of width / 8 bytes
        };
        std::vector<Line> model;
        long line = 0, bad_line = 0;
        int count = 1 + int(r() % 40), widest = 0;
        int faulty = fault ? int(r() % unsigned(count)) : -1;
        std::string eol = r() % 4 ? "\n" : "\r\n";
        for (int k = 0; k < count; k++) {
            if (r() % 6 == 0) text += "# a comment" + eol, line++;
            if (r() % 6 == 0) text += eol, line++;
            Line l{int(r() % 0x110000), 8 * (1 + int(r() % 4)), {}};
            std::string digits;
            for (int b = 0; b < 16 * l.width / 8; b++) {
                l.rows.push_back(uint8_t(r()));
                digits += hexdigits(l.rows.back(), 2, r);
            }
            line++;
            if (k == faulty) {
                digits[r() % digits.size()] = 'x';
                if (!bad_line) bad_line = line;
            }
            int code_digits = 4 + int(r() % 3);
            while (unsigned(l.code) >> (4 * code_digits)) code_digits++;
            text += hexdigits(unsigned(l.code), code_digits, r) + ":" + digits + eol;
            widest = std::max(widest, l.width);
            model.push_back(l);
        }
        GlyphSet s;
        std::string error;
        bool ok = formats::read_hex(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &s, &error);
        if (bad_line) {
            ASSERT_FALSE(ok) << "round " << round;
            EXPECT_EQ(error, ".hex line " + std::to_string(bad_line) + ": bad bitmap digit") << "round " << round;
            continue;
        }
        ASSERT_TRUE(ok) << "round " << round << ": " << error;
        ASSERT_EQ(s.width, widest);
        ASSERT_EQ(s.height, 16);
        ASSERT_EQ(s.glyphs.size(), model.size());
        for (size_t k = 0; k < model.size(); k++) {
            const Line& m = model[k];
            const Glyph& g = s.glyphs[k];
            EXPECT_EQ(g.code, m.code);
            EXPECT_EQ(g.advance, m.width);
            for (int y = 0; y < 16; y++)
                for (int x = 0; x < widest; x++) {
                    bool want = x < m.width && m.rows[size_t(y * m.width / 8 + x / 8)] >> (7 - x % 8) & 1;
                    ASSERT_EQ(formats::ink(s, g, x, y), want) << "round " << round << " glyph " << k;
                }
        }
    }
}

}  // namespace
