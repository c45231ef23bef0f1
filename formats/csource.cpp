// Fonts as C source for small displays: our own plain layout (a glyph table
// sorted by code over one array of rows), the Arduino graphics library's
// GFX fonts, LVGL 8's text fonts, and the library's Hangul pieces as one
// array for the portable composer. Each glyph is cut to its ink; a comment
// at the top keeps the cell, so that we read every one of them back.
#include <algorithm>
#include <cctype>
#include <map>
#include <span>

#include "ascii.h"
#include "internal.h"
#include "johab.h"

namespace formats {

namespace {

// The pieces of the library's 10/4/4 Hangul font.
constexpr int hangul_pieces = libfonts::files[libfonts::HAN].count;

// One glyph cut to its ink, placed from the pen on the baseline.
struct Cut {
    int32_t code;
    int w = 0, h = 0;     // the ink's box; 0 x 0 when blank
    int xoff = 0;         // the box's left edge from the pen
    int yoff = 0;         // its top edge from the baseline, y down
    int advance = 0;
    // Used by the plain layout only. A row starts on a new byte, so a glyph 5 wide and 7 high
    // takes 7 bytes here.
    std::vector<uint8_t> rows;  // (w + 7) / 8 bytes a row
    // Used by the GFX and LVGL layouts. The same 5 x 7 glyph is 35 bits, so 5 bytes; only the end
    // of the glyph is padded, not its rows.
    std::vector<uint8_t> packed;  // the same bits with no padding at a row's end
    // In bytes. cut() leaves it 0; the writers fill it in as they add up the sizes of the glyphs
    // before it.
    uint32_t offset = 0;        // into the layout's bitmap
};

// A set that doesn't know its descent gets an eighth of the cell: 2 rows for a height of 16, 0 for
// a height below 8. The header, the cut and the writers all go through this function, so that they
// agree on the baseline.
int descent_of(const GlyphSet& s) { return s.descent != unknown_descent ? s.descent : s.height / 8; }

// Finds the ink's bounding box in one pass over the cell, then copies the ink into both bitmap
// forms in a second pass. place() is the inverse, so a change to the placing here needs the same
// change there.
Cut cut(const GlyphSet& s, const Glyph& g) {
    Cut c;
    c.code = g.code;
    c.advance = advance_of(s, g);
    // The minimums start past the cell and the maximums before it, so the first ink pixel sets all
    // four. An x1 still at -1 afterwards means that there was no ink.
    int x0 = s.width, y0 = s.height, x1 = -1, y1 = -1;
    for (int y = 0; y < s.height; y++)
        for (int x = 0; x < s.width; x++)
            if (ink(s, g, x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = y;
    // A blank glyph, such as a space, keeps its code and advance but has a 0 x 0 box and no bytes.
    if (x1 < 0) return c;
    c.w = x1 - x0 + 1;
    c.h = y1 - y0 + 1;
    c.xoff = s.xoff + x0;
    // The subtracted part is the ascent, the row at which the baseline lies. With a height of 16
    // and a descent of 2 that is 14, so ink that starts in row 4 gets 4 - 14 = -10, ten rows above
    // the baseline.
    c.yoff = y0 - (s.height - descent_of(s));
    size_t stride = size_t(c.w + 7) / 8;
    c.rows.assign(stride * size_t(c.h), 0);
    c.packed.assign((size_t(c.w) * size_t(c.h) + 7) / 8, 0);
    // Counts pixels through the whole box and isn't reset at a new row; that is what leaves the
    // packed form without padding. The loop advances it for blank pixels too.
    size_t bit = 0;
    for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++, bit++)
            if (ink(s, g, x0 + x, y0 + y)) {
                // Bit 7 is the leftmost pixel: x = 0 gives 0x80, x = 7 gives 0x01, and x = 8 goes
                // on to the next byte.
                c.rows[size_t(y) * stride + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
                c.packed[bit / 8] |= uint8_t(0x80 >> (bit % 8));
            }
    return c;
}

// Takes digits from the low end and puts them in front until the value is used up and the least
// number of digits is reached: hex(0x41, 4) gives 0x0041. The loop body runs at least once, so 0
// gives 0x0 and not a bare prefix.
std::string hex(long v, int digits = 0) {
    std::string s;
    unsigned long u = (unsigned long)v;
    do s.insert(s.begin(), hexdigit[u & 15]);
    while ((u >>= 4) || int(s.size()) < digits);
    return "0x" + s;
}

std::string dec(long v) { return std::to_string(v); }

// The C name a file's name gives: its last part before the first dot.
std::string ident(const std::string& name) {
    // Both kinds of slash count, so paths from Windows work as well.
    size_t slash = name.find_last_of("/\\");
    std::string base = name.substr(slash == std::string::npos ? 0 : slash + 1);
    base = base.substr(0, base.find('.'));
    std::string id;
    // What isn't a letter or digit becomes an underscore, so My-Font.c gives my_font. The cast is
    // needed because isalnum is undefined for negative char values.
    for (char c : base) id += isalnum((unsigned char)c) ? ascii::lower(c) : '_';
    // A C name can't be empty or start with a digit: 8x16.h gives font_8x16.
    if (id.empty() || isdigit((unsigned char)id[0])) id = "font_" + id;
    return id;
}

// Joins the two parts with a dash, as in ISO10646-1; read_csource splits them again at the last
// dash. Without a registry the encoding is left out too.
std::string charset_of(const GlyphSet& s) {
    return s.registry.empty() ? "" : s.registry + (s.encoding.empty() ? "" : "-" + s.encoding);
}

// For Unicode sets the 0x is cut off and replaced: U+0041. Other sets show their own code, as
// 0x41.
std::string code_comment(const GlyphSet& s, int32_t code) {
    return s.unicode_codes() ? "U+" + hex(code, 4).substr(2) : hex(code, 2);
}

// Byte arrays as C, 12 a line.
void put_bytes(std::string* out, std::span<const uint8_t> b, const std::string& comment) {
    // A blank glyph leaves no trace in the array, not even its comment. Its table entry then has
    // the same offset as the glyph after it.
    if (b.empty()) return;
    *out += "    /* " + comment + " */\n   ";
    // A comma follows the last byte too, which C allows in an initialiser; so the glyphs' pieces
    // can simply be joined.
    for (size_t k = 0; k < b.size(); k++) {
        *out += " " + hex(b[k], 2) + ",";
        // No break after the last byte even when it ends a full line, as the newline below closes
        // it.
        if (k % 12 == 11 && k + 1 < b.size()) *out += "\n   ";
    }
    *out += "\n";
}

// The first comment: what our reader needs beyond the layout's own fields.
std::string header(const char* layout, const std::string& id, const GlyphSet& s, size_t glyphs) {
    // read_head looks for this exact text: the layout up to the closing bracket, then the name up
    // to the line's end. Any change in the wording has to be made in both places, and in sniff().
    std::string h = "/* glyphed C font (" + std::string(layout) + "): " + id + "\n";
    // read_head scans this line with a fixed pattern and refuses it unless ascent and descent add
    // up to the cell's height. An empty charset is written as a word because the scan needs at
    // least one character there.
    h += " * cell " + dec(s.width) + "x" + dec(s.height) + ", left " + dec(s.xoff) + ", ascent " +
         dec(s.height - descent_of(s)) + ", descent " + dec(descent_of(s)) + ", charset " +
         (charset_of(s).empty() ? "none" : charset_of(s)) + ", " + dec(long(glyphs)) + " glyphs\n";
    // Written only when there is a name. read_head treats a missing line as an empty name.
    if (!s.font_name.empty()) h += " * FONT " + s.font_name + "\n";
    return h;
}

// The same wording goes into the file's comment and into the report to the caller.
std::string sizes(size_t bitmaps, size_t tables) {
    return "bitmaps " + dec(long(bitmaps)) + " bytes, tables " + dec(long(tables)) + " bytes";
}

}  // namespace

// The part the plain layout and the composer's header share, word for word.
const char* const c_font_types =
    "#ifndef GLYPHED_FONT_TYPES\n"
    "#define GLYPHED_FONT_TYPES\n"
    "/* Rows are (width + 7) / 8 bytes, bit 7 of a byte its leftmost pixel, 1 ink. */\n"
    "typedef struct {\n"
    "    uint32_t code;          /* Unicode, or the font's own code when it names no charset */\n"
    "    uint32_t offset;        /* its first row in the font's bitmap */\n"
    "    uint16_t width, height; /* its bitmap (0 x 0: blank) */\n"
    "    int16_t advance;        /* how far the pen moves */\n"
    "    int16_t xoff, yoff;     /* from the pen on the baseline to the bitmap's top left; y grows down */\n"
    "} glyphed_glyph;\n"
    "typedef struct {\n"
    "    const uint8_t *bitmap;\n"
    "    const glyphed_glyph *glyphs; /* sorted by code */\n"
    "    uint32_t count;\n"
    "    uint16_t cell_width, cell_height; /* the font's cell */\n"
    "    int16_t left;                     /* the cell's left edge from the pen */\n"
    "    int16_t ascent, descent;          /* rows of the cell above and below the baseline */\n"
    "    int32_t default_glyph;            /* the glyph for a missing code; -1: none */\n"
    "    const char *charset;              /* \"ISO10646-1\", or \"\" when it names none */\n"
    "} glyphed_font;\n"
    "#endif\n";

namespace {

// The set as a C layout holds it: codes in Unicode, sorted, one glyph a code.
bool layout_fit(Fit* fit, Format f, std::string* error) {
    GlyphSet* m = &fit->m;
    // The pieces are found by their position alone, so the exact number of glyphs matters and none
    // of the steps for codes below apply.
    if (f == Format::c_hangul) {
        if (m->width != 16 || m->height != 16 || m->glyphs.size() != size_t(hangul_pieces))
            return fail(error, "the Hangul pieces are the library's HANKOP.FNT: 382 glyphs of 16x16");
        // Keeps only the bitmap; the code, the advance and the other fields go back to their
        // defaults, since the array holds nothing but rows.
        for (Glyph& g : m->glyphs) {
            Glyph plain;
            plain.bits = std::move(g.bits);
            g = std::move(plain);
        }
        m->registry.clear();
        m->encoding.clear();
        return true;
    }
    auto add = [&](Loss::Kind k, long n, const std::string& text) { fit->add(k, n, text); };
    add(Loss::unicode_dropped, extra_unicode(*m),
        "glyphs lose Unicode table entries past their code (C holds one code a glyph)");
    // The conversion has to come before the sorting and the search for duplicates, both of which
    // go by the new codes.
    add(Loss::codes_dropped, to_unicode(m), "glyphs lose their codes, which have no Unicode");
    long before = long(m->glyphs.size());
    m->glyphs.erase(std::remove_if(m->glyphs.begin(), m->glyphs.end(), [](const Glyph& g) { return g.code < 0; }),
                    m->glyphs.end());
    add(Loss::uncoded_dropped, before - long(m->glyphs.size()),
        "glyphs without a code are left out (C fonts find glyphs by code)");
    // The sort must be stable: of several glyphs with one code, the one that came first in the set
    // stays in front, and std::unique keeps that one. std::unique compares neighbours only, so it
    // needs the sort as well. The order also serves the binary search in the generated C and the
    // walk through the codes in write_gfx and cmaps_of.
    std::stable_sort(m->glyphs.begin(), m->glyphs.end(),
                     [](const Glyph& a, const Glyph& b) { return a.code < b.code; });
    before = long(m->glyphs.size());
    m->glyphs.erase(std::unique(m->glyphs.begin(), m->glyphs.end(),
                                [](const Glyph& a, const Glyph& b) { return a.code == b.code; }),
                    m->glyphs.end());
    add(Loss::glyphs_dropped, before - long(m->glyphs.size()), "glyphs with a code taken before are left out");
    plain_losses(fit, true);
    strip_extras(m);
    for (Glyph& g : m->glyphs) g.advance = advance_of(*m, g);
    const char* who = f == Format::gfx ? "GFX fonts" : "LVGL fonts";
    // Both libraries keep the box in unsigned bytes and the offsets in signed ones. LVGL counts
    // the advance in sixteenths of a pixel, and 255 * 16 = 4080 still fits its 12 bits. One glyph
    // outside these limits fails the whole font; it isn't dropped.
    if (f == Format::gfx || f == Format::lvgl) {
        for (const Glyph& g : m->glyphs) {
            Cut c = cut(*m, g);
            if (c.w > 255 || c.h > 255 || c.advance > 255 || c.advance < 0)
                return fail(error, std::string(who) + " hold glyphs and advances up to 255 pixels");
            if (c.xoff < -128 || c.xoff > 127 || c.yoff < -128 || c.yoff > 127)
                return fail(error, std::string(who) + " hold offsets from the baseline of -128 to 127");
        }
    }
    // These cuts come after the sort, so what they take away is the end of the font, the highest
    // codes.
    if (f == Format::gfx) {
        before = long(m->glyphs.size());
        m->glyphs.erase(std::remove_if(m->glyphs.begin(), m->glyphs.end(),
                                       [](const Glyph& g) { return g.code > 0xFFFF; }),
                        m->glyphs.end());
        add(Loss::codes_dropped, before - long(m->glyphs.size()),
            "glyphs past U+FFFF are left out (GFX fonts hold 16-bit codes)");
        // One glyph entry for every code from the first to the last, and
        // bitmap offsets of 16 bits.
        size_t bytes = 0, keep = 0;
        // Finds the longest run of glyphs from the start that fits; the first one that breaks a
        // limit ends it, even if smaller glyphs follow.
        for (; keep < m->glyphs.size(); keep++) {
            Cut c = cut(*m, m->glyphs[keep]);
            // The sum of the bitmaps stays within 65535 bytes, so an offset into them fits 16
            // bits.
            if (bytes + c.packed.size() > 0xFFFF) break;
            // The codes are at most 0xFFFF here, so this stops only code 0xFFFF in a font that
            // begins at 0, which would need 65536 entries.
            if (m->glyphs[keep].code - m->glyphs[0].code > 0xFFFE) break;
            bytes += c.packed.size();
        }
        add(Loss::glyphs_dropped, long(m->glyphs.size() - keep),
            "glyphs past 64 KB of bitmaps or 65535 codes from the first are left out (GFX fonts hold no more; "
            "give --range or --chars)");
        m->glyphs.resize(keep);
    }
    // LVGL reserves glyph id 0, so the glyphs take the ids 1 to 65534, which fit 16 bits.
    if (f == Format::lvgl && m->glyphs.size() > 65534) {
        add(Loss::glyphs_dropped, long(m->glyphs.size() - 65534),
            "glyphs past the first 65534 are left out (LVGL fonts hold no more)");
        m->glyphs.resize(65534);
    }
    // Checked last, since several steps above can empty the set. write_gfx relies on it when it
    // takes the first and last glyph.
    if (m->glyphs.empty()) return fail(error, "no glyph has a code to write in C");
    return true;
}

// Builds the bitmap and table text in one pass over the cut glyphs, then puts the file together
// around them. For a .h file everything is static behind an include guard; otherwise the font and
// its look-up have external linkage and the comment shows how to declare them.
void write_plain(const GlyphSet& s, const std::string& id, bool header_only, std::vector<uint8_t>* out,
                 std::string* report) {
    std::vector<Cut> cuts;
    for (const Glyph& g : s.glyphs) cuts.push_back(cut(s, g));
    std::string bits, table;
    uint32_t offset = 0;
    for (Cut& c : cuts) {
        // The byte at which the glyph's first row lies: glyphs of 11, 0 and 16 bytes get the
        // offsets 0, 11 and 11. It stays right only while the bitmap text is added in the same
        // order as the table.
        c.offset = offset;
        offset += uint32_t(c.rows.size());
        put_bytes(&bits, c.rows, code_comment(s, c.code));
        table += "    {" + hex(c.code, 4) + ", " + dec(c.offset) + ", " + dec(c.w) + ", " + dec(c.h) + ", " +
                 dec(c.advance) + ", " + dec(c.xoff) + ", " + dec(c.yoff) + "},\n";
    }
    // A glyph entry has 18 bytes of fields, padded to 20; the font structure takes 32 where
    // pointers have 4 bytes. 100 glyphs make 2032.
    size_t tables = cuts.size() * 20 + 32;
    std::string st = header_only ? "static " : "";
    std::string t = header("c", id, s, cuts.size());
    t += " * " + sizes(offset, tables) + "\n";
    t += header_only ? " * Include it in one file; glyphed_find_" + id + "(code) finds a glyph.\n"
                     : " * Declare it where it is used:\n *   extern const glyphed_font " + id +
                           ";\n *   const glyphed_glyph *glyphed_find_" + id + "(uint32_t code);\n";
    t += " */\n";
    if (header_only) t += "#ifndef GLYPHED_FONT_" + id + "_H\n#define GLYPHED_FONT_" + id + "_H\n";
    t += "#include <stdint.h>\n#include <stddef.h>\n\n";
    t += c_font_types;
    // When all glyphs are blank a single 0 stands in the array, as standard C before C23 has no
    // empty initialiser.
    t += "\nstatic const uint8_t " + id + "_bitmap[] = {\n" + (offset ? bits : "    0\n") + "};\n\n";
    t += "static const glyphed_glyph " + id + "_glyphs[] = {\n" + table + "};\n\n";
    // In C++ a const object at file scope is private to its file unless it was declared extern
    // before, so this line must precede the definition.
    if (!header_only) t += "extern const glyphed_font " + id + ";\n";
    std::string charset = charset_of(s);
    // The values follow the field order of glyphed_font in c_font_types; the two have to change
    // together. The -1 says that there is no glyph for missing codes.
    t += st + "const glyphed_font " + id + " = {" + id + "_bitmap, " + id + "_glyphs, " + dec(long(cuts.size())) +
         ", " + dec(s.width) + ", " + dec(s.height) + ", " + dec(s.xoff) + ", " + dec(s.height - descent_of(s)) +
         ", " + dec(descent_of(s)) + ", -1, \"" + charset + "\"};\n\n";
    if (!header_only) t += "const glyphed_glyph *glyphed_find_" + id + "(uint32_t code);\n";
    // The generated look-up is a binary search for the first code not below the wanted one. It may
    // end past the last glyph or on a higher code, hence the two tests in its return. It needs the
    // table sorted with no code twice, as layout_fit leaves it.
    t += st + (header_only ? "inline " : "") + "const glyphed_glyph *glyphed_find_" + id +
         "(uint32_t code) {\n"
         "    uint32_t lo = 0, hi = " + id + ".count;\n"
         "    while (lo < hi) {\n"
         "        uint32_t mid = lo + (hi - lo) / 2;\n"
         "        if (" + id + ".glyphs[mid].code < code)\n"
         "            lo = mid + 1;\n"
         "        else\n"
         "            hi = mid;\n"
         "    }\n"
         "    return lo < " + id + ".count && " + id + ".glyphs[lo].code == code ? &" + id +
         ".glyphs[lo] : NULL;\n"
         "}\n";
    if (header_only) t += "#endif\n";
    put(out, t);
    *report = sizes(offset, tables);
}

// Needs at least one glyph and rising codes without duplicates, which layout_fit sees to.
void write_gfx(const GlyphSet& s, const std::string& id, std::vector<uint8_t>* out, std::string* report) {
    std::vector<Cut> cuts;
    for (const Glyph& g : s.glyphs) cuts.push_back(cut(s, g));
    int32_t first = cuts.front().code, last = cuts.back().code;
    std::string bits, table;
    uint32_t offset = 0;
    size_t k = 0;
    // GFX finds a glyph by its distance from the first code, so the codes in between need entries
    // too. k moves on only when a glyph matches: with 0x41 and 0x43 in the font, three entries are
    // written and the middle one is a gap.
    for (int32_t code = first; code <= last; code++) {
        if (k < cuts.size() && cuts[k].code == code) {
            Cut& c = cuts[k++];
            c.offset = offset;
            offset += uint32_t(c.packed.size());
            put_bytes(&bits, c.packed, code_comment(s, code));
            table += "    {" + dec(c.offset) + ", " + dec(c.w) + ", " + dec(c.h) + ", " + dec(c.advance) + ", " +
                     dec(c.xoff) + ", " + dec(c.yoff) + "}, /* " + code_comment(s, code) + " */\n";
        } else {
            // entries_gfx knows a gap by its zero width and zero advance. A space has an advance
            // and so is read back as a glyph.
            table += "    {0, 0, 0, 0, 0, 0},\n";
        }
    }
    // The gaps count as well: codes 0x20 to 0x7E are 95 entries of 8 bytes, so 760 + 12 = 772.
    size_t tables = size_t(last - first + 1) * 8 + 12;
    std::string t = header("gfx", id, s, cuts.size());
    t += " * " + sizes(offset, tables) + "\n */\n";
    t += "#ifndef GLYPHED_GFX_" + id + "_H\n#define GLYPHED_GFX_" + id + "_H\n";
    // Where PROGMEM isn't defined it becomes an empty word, so the arrays compile as plain
    // constants.
    t += "#include <gfxfont.h>\n#ifndef PROGMEM\n#define PROGMEM\n#endif\n\n";
    t += "const uint8_t " + id + "Bitmaps[] PROGMEM = {\n" + (offset ? bits : "    0\n") + "};\n\n";
    t += "const GFXglyph " + id + "Glyphs[] PROGMEM = {\n" + table + "};\n\n";
    // The last value is the line advance, the cell's height. numbers_of passes over the casts and
    // array names as words, so this initialiser reads back as just three numbers, which
    // entries_gfx checks.
    t += "const GFXfont " + id + " PROGMEM = {(uint8_t *)" + id + "Bitmaps, (GFXglyph *)" + id + "Glyphs, " +
         hex(first, 2) + ", " + hex(last, 2) + ", " + dec(s.height) + "};\n#endif\n";
    put(out, t);
    *report = sizes(offset, tables);
}

// LVGL's code maps: long runs of codes as ranges, the rest as sparse lists.
struct Cmap {
    // The first code of the map; the codes in a sparse list count from here.
    int32_t start;
    // The span of codes from start to the last one covered, not the number of glyphs in a sparse
    // list.
    int32_t length;
    // Counts from 0; write_lvgl adds 1, since glyph id 0 is reserved.
    size_t first_glyph;                // index into the glyphs
    std::vector<int32_t> list;         // offsets from start; empty for a range
};

// Walks through the sorted glyphs once, and each pass of the outer loop makes one map. Codes 0x20
// to 0x7E, 0xA0 and 0xB0 give a range of length 95 and then a sparse map that starts at 0xA0 with
// the list 0, 0x10.
std::vector<Cmap> cmaps_of(const std::vector<Cut>& cuts) {
    std::vector<Cmap> maps;
    size_t k = 0;
    while (k < cuts.size()) {
        size_t run = k + 1;
        while (run < cuts.size() && cuts[run].code == cuts[run - 1].code + 1) run++;
        // By write_lvgl's count a map takes 20 bytes and a listed code 2, so a run of 16 codes
        // costs 20 bytes as a range and 32 in a list.
        if (run - k >= 16) {
            maps.push_back({cuts[k].code, int32_t(run - k), k, {}});
            k = run;
            continue;
        }
        Cmap m{cuts[k].code, 0, k, {}};
        // The offsets are written as uint16_t, so a code more than 0xFFFF past the start begins a
        // new map.
        while (k < cuts.size() && cuts[k].code - m.start <= 0xFFFF) {
            size_t r = k + 1;
            while (r < cuts.size() && cuts[r].code == cuts[r - 1].code + 1) r++;
            // A long run ends the list, and the outer loop then makes a range of it. Shorter runs
            // are listed code by code.
            if (r - k >= 16 && !m.list.empty()) break;
            m.list.push_back(cuts[k].code - m.start);
            k++;
        }
        // The list has at least its first glyph, at offset 0, so back() is valid. A list of 0 and
        // 0x10 spans 17 codes.
        m.length = m.list.back() + 1;
        maps.push_back(std::move(m));
    }
    return maps;
}

void write_lvgl(const GlyphSet& s, const std::string& id, std::vector<uint8_t>* out, std::string* report) {
    std::vector<Cut> cuts;
    for (const Glyph& g : s.glyphs) cuts.push_back(cut(s, g));
    int ascent = s.height - descent_of(s);
    // The description table starts with an empty entry for the reserved id 0, so the glyph at
    // index k has the id k + 1. entries_lvgl skips this entry.
    std::string bits, dsc =
                          "    {.bitmap_index = 0, .adv_w = 0, .box_w = 0, .box_h = 0, .ofs_x = 0, .ofs_y = 0} "
                          "/* id = 0 reserved */";
    uint32_t offset = 0;
    for (Cut& c : cuts) {
        c.offset = offset;
        offset += uint32_t(c.packed.size());
        put_bytes(&bits, c.packed, code_comment(s, c.code));
        // LVGL places a box by its bottom edge above the baseline.
        int bottom = c.h ? ascent - (c.yoff + ascent + c.h) : 0;
        // The advance is in sixteenths of a pixel, so 8 pixels are written as 128. In the bottom
        // edge the ascent cancels out and leaves -(yoff + h): a box 12 high that starts at -10
        // ends two rows below the baseline, at -2. Blank glyphs get zero offsets.
        dsc += ",\n    {.bitmap_index = " + dec(c.offset) + ", .adv_w = " + dec(c.advance * 16) +
               ", .box_w = " + dec(c.w) + ", .box_h = " + dec(c.h) + ", .ofs_x = " + dec(c.h ? c.xoff : 0) +
               ", .ofs_y = " + dec(bottom) + "}";
    }
    std::vector<Cmap> maps = cmaps_of(cuts);
    std::string lists, entries;
    size_t list_bytes = 0;
    for (size_t i = 0; i < maps.size(); i++) {
        const Cmap& m = maps[i];
        std::string list = "NULL";
        if (!m.list.empty()) {
            // Named after the map's own index, not after the number of lists so far: if map 0 is a
            // range and map 1 is sparse, the only list is unicode_list_1. entries_lvgl builds the
            // name the same way.
            list = "unicode_list_" + dec(long(i));
            lists += "static const uint16_t " + list + "[] = {\n   ";
            for (size_t k = 0; k < m.list.size(); k++)
                lists += std::string(" ") + hex(m.list[k]) + (k + 1 < m.list.size() ? "," : "") +
                         (k % 12 == 11 && k + 1 < m.list.size() ? "\n   " : "");
            lists += "\n};\n\n";
            list_bytes += m.list.size() * 2;
        }
        // An entry must hold exactly four plain numbers: start, length, first id and list length.
        // entries_lvgl reads them in groups of four; the type and the NULLs are words to it and
        // don't count.
        entries += std::string(i ? ",\n" : "") + "    {\n        .range_start = " + dec(m.start) +
                   ", .range_length = " + dec(m.length) + ", .glyph_id_start = " + dec(long(m.first_glyph + 1)) +
                   ",\n        .unicode_list = " + list + ", .glyph_id_ofs_list = NULL, .list_length = " +
                   dec(long(m.list.size())) + ", .type = " +
                   (m.list.empty() ? "LV_FONT_FMT_TXT_CMAP_FORMAT0_TINY" : "LV_FONT_FMT_TXT_CMAP_SPARSE_TINY") +
                   "\n    }";
    }
    std::string up;
    for (char c : id) up += ascii::upper(c);
    // Eight bytes a glyph description with the reserved one included, 20 a map, and the lists. 95
    // glyphs in a single range give 96 * 8 + 20 + 64 = 852.
    size_t tables = (cuts.size() + 1) * 8 + maps.size() * 20 + list_bytes + 64;
    std::string t = header("lvgl", id, s, cuts.size());
    t += " * " + sizes(offset, tables) + "\n */\n\n";
    t += "#ifdef LV_LVGL_H_INCLUDE_SIMPLE\n#include \"lvgl.h\"\n#else\n#include \"lvgl/lvgl.h\"\n#endif\n\n";
    // A project can define this macro as 0 to leave the font out of its build.
    t += "#ifndef " + up + "\n#define " + up + " 1\n#endif\n\n#if " + up + "\n\n";
    t += "static LV_ATTRIBUTE_LARGE_CONST const uint8_t glyph_bitmap[] = {\n" + (offset ? bits : "    0\n") +
         "};\n\n";
    t += "static const lv_font_fmt_txt_glyph_dsc_t glyph_dsc[] = {\n" + dsc + "\n};\n\n";
    t += lists;
    t += "static const lv_font_fmt_txt_cmap_t cmaps[] = {\n" + entries + "\n};\n\n";
    // The cache and the pointer to it in font_dsc stand under the same version test and have to
    // stay together.
    t += "#if LVGL_VERSION_MAJOR == 8\nstatic lv_font_fmt_txt_glyph_cache_t cache;\n#endif\n\n";
    t += "#if LVGL_VERSION_MAJOR >= 8\nstatic const lv_font_fmt_txt_dsc_t font_dsc = {\n#else\n"
         "static lv_font_fmt_txt_dsc_t font_dsc = {\n#endif\n"
         "    .glyph_bitmap = glyph_bitmap,\n    .glyph_dsc = glyph_dsc,\n    .cmaps = cmaps,\n"
         "    .kern_dsc = NULL,\n    .kern_scale = 0,\n    .cmap_num = " +
         dec(long(maps.size())) +
         ",\n    .bpp = 1,\n    .kern_classes = 0,\n    .bitmap_format = 0,\n"
         "#if LVGL_VERSION_MAJOR == 8\n    .cache = &cache\n#endif\n};\n\n";
    // LVGL measures base_line from the bottom of the line, so it gets the descent and not the
    // ascent.
    t += "#if LVGL_VERSION_MAJOR >= 8\nconst lv_font_t " + id + " = {\n#else\nlv_font_t " + id + " = {\n#endif\n" +
         "    .get_glyph_dsc = lv_font_get_glyph_dsc_fmt_txt,\n"
         "    .get_glyph_bitmap = lv_font_get_bitmap_fmt_txt,\n"
         "    .line_height = " + dec(s.height) + ",\n    .base_line = " + dec(descent_of(s)) + ",\n" +
         "#if !(LVGL_VERSION_MAJOR == 6 && LVGL_VERSION_MINOR == 0)\n    .subpx = LV_FONT_SUBPX_NONE,\n#endif\n"
         "#if LV_VERSION_CHECK(7, 4, 0) || LVGL_VERSION_MAJOR >= 8\n"
         "    .underline_position = 0,\n    .underline_thickness = 1,\n#endif\n"
         "    .dsc = &font_dsc,\n"
         "#if LV_VERSION_CHECK(8, 2, 0) || LVGL_VERSION_MAJOR >= 9\n    .fallback = NULL,\n#endif\n"
         "    .user_data = NULL,\n};\n\n#endif /* " + up + " */\n";
    put(out, t);
    *report = sizes(offset, tables);
}

// The pieces aren't cut to their ink: each goes out as its full 32 bytes, because the composer
// finds a piece by its place in the array.
void write_hangul(const GlyphSet& s, const std::string& id, std::vector<uint8_t>* out, std::string* report) {
    std::string t = "/* glyphed C font (c-hangul): " + id +
                    "\n * The jamo pieces of a Hangul font for hangul_compose.c: 10 sets of the 19\n"
                    " * initials, 4 of the 21 medials, 4 of the 27 finals, 16 x 16 each.\n";
    // 382 pieces of 32 bytes are 12224 bytes, against 11172 * 32 = 357504 for whole syllables.
    t += " * " + sizes(size_t(hangul_pieces) * 32, 0) + "; all 11172 syllables as whole glyphs would take " +
         dec(long(syllable::count) * 32) + ".\n */\n";
    const std::string bytes = std::to_string(libfonts::files[libfonts::HAN].bytes());
    // The declaration in front gives the array external linkage in C++ too. When the file is read
    // back, numbers_of passes over it, since a semicolon comes before any equals sign.
    t += "#include <stdint.h>\n\nextern const uint8_t " + id + "[" + bytes + "];\nconst uint8_t " + id + "[" + bytes +
         "] = {\n";
    static const char* const kinds[3] = {"initial", "medial", "final"};
    // The sets and the pieces in them multiply to 10 * 19 + 4 * 21 + 4 * 27 = 382, the number
    // layout_fit asks for. k runs on through all three parts, so their order here is the order in
    // the font.
    const int sets[3] = {10, 4, 4}, per[3] = {19, 21, 27};
    size_t k = 0;
    for (int part = 0; part < 3; part++)
        for (int set = 0; set < sets[part]; set++)
            for (int j = 0; j < per[part]; j++, k++)
                put_bytes(&t, s.glyphs[k].bits,
                          std::string(kinds[part]) + " " + dec(j + 1) + ", set " + dec(set + 1));
    t += "};\n";
    put(out, t);
    *report = sizes(size_t(hangul_pieces) * 32, 0) + " (the whole syllable table: " + dec(long(syllable::count) * 32) +
              " bytes)";
}

// ---- reading our own files back --------------------------------------------

struct Tokens {
    const char *p, *end;
    // Skips blanks and comments.
    void skip() {
        // Loops because blanks, comments and preprocessor lines can follow one another in any
        // order; it ends at the first character that is none of them, or at the end of the text.
        for (;;) {
            while (p < end && isspace((unsigned char)*p)) p++;
            if (end - p >= 2 && p[0] == '/' && p[1] == '*') {
                const char* q = p + 2;
                while (end - q >= 2 && !(q[0] == '*' && q[1] == '/')) q++;
                // A comment that is never closed uses up the rest of the text.
                p = end - q >= 2 ? q + 2 : end;
            } else if (end - p >= 2 && p[0] == '/' && p[1] == '/') {
                while (p < end && *p != '\n') p++;
            } else if (p < end && *p == '#') {
                while (p < end && *p != '\n') p++;
            } else {
                return;
            }
        }
    }
};

// The integers of the initialiser that follows "name[] ... = {" or
// "name ... = {", in order, up to its closing brace; false when missing.
bool numbers_of(const char* d, size_t n, const std::string& name, std::vector<long>* out) {
    const char* end = d + n;
    // The blank in front keeps the name from matching the tail of a longer one.
    std::string key = " " + name;
    const char* p = d;
    for (;;) {
        p = std::search(p, end, key.begin(), key.end());
        if (p == end) return false;
        const char* q = p + key.size();
        // The name goes on, so this is another one: a search for font passes over fontBitmaps.
        if (q < end && (isalnum((unsigned char)*q) || *q == '_')) {
            p = q;
            continue;
        }
        while (q < end && *q != '=' && *q != ';' && *q != '\n') q++;
        // Only a name with an equals sign later on its line, before any semicolon, is the
        // definition. The name in the top comment and in an extern declaration fail this test, and
        // the search goes on behind them.
        if (q < end && *q == '=') {
            p = q + 1;
            break;
        }
        p = q;
    }
    Tokens t{p, end};
    t.skip();
    if (t.p >= end || *t.p != '{') return false;
    // Inner braces are counted but leave no mark in the result: {{1, 2}, {3, 4}} gives 1, 2, 3, 4.
    // The callers split the numbers into groups by the size of an entry.
    int depth = 0;
    out->clear();
    while (t.p < end) {
        t.skip();
        if (t.p >= end) break;
        char c = *t.p;
        if (c == '{') {
            depth++, t.p++;
        } else if (c == '}') {
            t.p++;
            if (--depth == 0) return true;
        } else if (c == '-' || isdigit((unsigned char)c)) {
            // Our files' numbers: decimal or 0x; none past 32 bits.
            bool minus = c == '-';
            const char* q = t.p + minus;
            // The prefix counts only when something follows it.
            int base = end - q > 2 && q[0] == '0' && (q[1] == 'x' || q[1] == 'X') ? 16 : 10;
            if (base == 16) q += 2;
            long v = 0;
            int digits = 0;
            for (; q < end; q++, digits++) {
                int d = base == 16 ? hexval(*q) : isdigit((unsigned char)*q) ? *q - '0' : -1;
                if (d < 0) break;
                v = v * base + d;
                // Tested after each digit, so an overlong number is refused at once and isn't
                // built up further.
                if (v > 0xFFFFFFFFL) return false;
            }
            // A minus sign or a 0x with no digit behind it makes the whole initialiser unreadable.
            if (digits == 0) return false;
            out->push_back(minus ? -v : v);
            t.p = q;
        } else if (isalpha((unsigned char)c) || c == '_' || c == '.') {
            while (t.p < end && (isalnum((unsigned char)*t.p) || *t.p == '_' || *t.p == '.')) t.p++;
        } else if (c == '"') {
            // Strings are passed over whole. Otherwise the charset ISO10646-1 would add a stray -1
            // to the numbers.
            t.p++;
            while (t.p < end && *t.p != '"') t.p++;
            t.p++;
        } else {
            t.p++;
        }
    }
    // The text ended before the outer brace was closed, as in a file that was cut short.
    return false;
}

// What header() wrote, taken back from the comment. For the Hangul pieces only the layout and the
// name are filled in.
struct Head {
    std::string layout, id, charset, font_name;
    int width = 0, height = 0, left = 0, ascent = 0, descent = 0;
};

bool read_head(const char* d, size_t n, Head* h) {
    // Only the first 4096 bytes are searched. The copy also gives sscanf the closing zero that the
    // file's data need not have.
    std::string text(d, std::min(n, size_t(4096)));
    const char* lead = "/* glyphed C font (";
    if (text.compare(0, strlen(lead), lead) != 0) return false;
    size_t close = text.find("): ");
    size_t eol = text.find('\n');
    // The closing bracket must be on the first line; one found further down doesn't belong to the
    // header.
    if (close == std::string::npos || eol == std::string::npos || close > eol) return false;
    h->layout = text.substr(strlen(lead), close - strlen(lead));
    h->id = text.substr(close + 3, eol - close - 3);
    // The Hangul header has no cell line, so the scan below would fail on it.
    if (h->layout == "c-hangul") return true;
    char charset[64] = "";
    if (sscanf(text.c_str() + eol + 1, " * cell %dx%d, left %d, ascent %d, descent %d, charset %63[^,]", &h->width,
               &h->height, &h->left, &h->ascent, &h->descent, charset) != 6)
        return false;
    h->charset = strcmp(charset, "none") == 0 ? "" : charset;
    // The 9 used below is the length of this search text, so the name starts right behind it.
    size_t font = text.find("\n * FONT ");
    if (font != std::string::npos) {
        size_t e = text.find('\n', font + 9);
        h->font_name = text.substr(font + 9, e - font - 9);
    }
    // The sum matters to place(), which counts rows from the ascent while the cell is as high as
    // the height.
    return h->width >= 1 && h->height >= 1 && h->width <= max_side && h->height <= max_side &&
           h->ascent + h->descent == h->height;
}

// A glyph's box (rows or packed bits) put back on the cell.
bool place(GlyphSet* s, const Head& h, Glyph* g, const uint8_t* bits, size_t avail, int w, int hgt, int xoff,
           int yoff, bool packed) {
    size_t stride = size_t(w + 7) / 8;
    size_t need = packed ? (size_t(w) * size_t(hgt) + 7) / 8 : stride * size_t(hgt);
    // Comes before any bit is read, so a box that claims more bytes than are left in the bitmap is
    // refused.
    if (w < 0 || hgt < 0 || need > avail) return false;
    for (int y = 0; y < hgt; y++)
        for (int x = 0; x < w; x++) {
            size_t bit = size_t(y) * size_t(w) + size_t(x);
            bool on = packed ? bits[bit / 8] >> (7 - bit % 8) & 1
                             : bits[size_t(y) * stride + size_t(x) / 8] >> (7 - x % 8) & 1;
            if (!on) continue;
            // Undoes the shift in cut(): with an ascent of 14 and a yoff of -10 the box starts at
            // row 4 of the cell.
            int cx = xoff - h.left + x, cy = h.ascent + yoff + y;
            // Only ink is tested, as blank pixels were skipped above. Ink outside the cell fails
            // the glyph; it isn't clipped.
            if (cx < 0 || cy < 0 || cx >= s->width || cy >= s->height) return false;
            set_ink(*s, *g, cx, cy);
        }
    return true;
}

// Each glyph as a C font's table gives it: code, offset, box, advance,
// offsets (y from the baseline down).
struct Entry {
    // Kept as long, just as they were read, until glyphs_of has checked their ranges and narrows
    // them.
    long code, offset, w, h, advance, xoff, yoff;
};

// The glyph table and the bitmap array of each layout; false when they are
// not there as the layout has them.
bool entries_c(const char* d, size_t n, const Head& h, std::vector<long>* bytes,
               std::vector<Entry>* entries) {
    std::vector<long> table;
    if (!numbers_of(d, n, h.id + "_bitmap[]", bytes) || !numbers_of(d, n, h.id + "_glyphs[]", &table) ||
        table.size() % 7)
        return false;
    for (size_t k = 0; k < table.size(); k += 7)
        entries->push_back(
            {table[k], table[k + 1], table[k + 2], table[k + 3], table[k + 4], table[k + 5], table[k + 6]});
    return true;
}

bool entries_gfx(const char* d, size_t n, const Head& h, std::vector<long>* bytes,
                 std::vector<Entry>* entries) {
    // The font's own initialiser gives the first code, the last code and the line advance. The
    // table must have an entry for each code between the two, or the codes worked out below would
    // be wrong.
    std::vector<long> table, font;
    if (!numbers_of(d, n, h.id + "Bitmaps[]", bytes) || !numbers_of(d, n, h.id + "Glyphs[]", &table) ||
        !numbers_of(d, n, h.id, &font) || table.size() % 6 || font.size() != 3 ||
        long(table.size() / 6) != font[1] - font[0] + 1)
        return false;
    // The table holds no codes; they follow from the position. With a first code of 0x20, the
    // entry at k = 6 is 0x21.
    for (size_t k = 0; k < table.size(); k += 6)
        if (table[k + 3] || table[k + 1])  // a code without a glyph is all zero
            entries->push_back({font[0] + long(k / 6), table[k], table[k + 1], table[k + 2], table[k + 3],
                                table[k + 4], table[k + 5]});
    return true;
}

// LVGL's: *what names the part that is damaged.
bool entries_lvgl(const char* d, size_t n, std::vector<long>* bytes, std::vector<Entry>* entries,
                  const char** what) {
    std::vector<long> table, cm;
    if (!numbers_of(d, n, "glyph_bitmap[]", bytes) || !numbers_of(d, n, "glyph_dsc[]", &table) ||
        !numbers_of(d, n, "cmaps[]", &cm) || table.size() % 6 || cm.size() % 4)
        return false;
    // LVGL keeps the codes apart from the glyph descriptions, so the maps are turned round first
    // and the descriptions then look up their codes by id.
    std::map<long, long> code_of;  // glyph id -> code
    for (size_t k = 0; k < cm.size(); k += 4) {
        long start = cm[k], length = cm[k + 1], id = cm[k + 2], listed = cm[k + 3];
        // A list length of 0 marks a range: the ids and codes rise together from their starts.
        if (listed == 0) {
            for (long j = 0; j < length; j++) code_of[id + j] = start + j;
        } else {
            // The list's name carries the index of its map, and its real length must match the one
            // the map gives.
            std::vector<long> list;
            if (!numbers_of(d, n, "unicode_list_" + dec(long(k / 4)) + "[]", &list) ||
                long(list.size()) != listed)
                return !(*what = "code lists");
            for (long j = 0; j < listed; j++) code_of[id + j] = start + list[size_t(j)];
        }
    }
    // Starts at the second description, since the first is the reserved id 0.
    for (size_t k = 6; k < table.size(); k += 6) {
        long id = long(k / 6);
        // The assigned text is a non-null pointer, so its negation is false: one statement names
        // the damaged part and reports the failure.
        if (!code_of.count(id)) return !(*what = "code map");
        long bottom = table[k + 5], hgt = table[k + 3];
        // Turns write_lvgl's figures back: an advance of 128 becomes 8, and a bottom of -2 with a
        // height of 12 becomes a yoff of -10.
        entries->push_back({code_of[id], table[k], table[k + 2], hgt, table[k + 1] / 16, table[k + 4],
                            hgt ? -(bottom + hgt) : 0});
    }
    return true;
}

// The Hangul pieces' array: 382 pieces of 16 x 16.
bool read_pieces(const char* d, size_t n, const Head& h, GlyphSet* s) {
    std::vector<long> bytes;
    if (!numbers_of(d, n, h.id, &bytes) || bytes.size() != size_t(hangul_pieces) * 32) return false;
    s->width = s->height = 16;
    uint8_t* bits = blank_glyphs(s, s->glyphs.size() + hangul_pieces);
    // The pieces lie one after another at 32 bytes each, in the file as in the set, so one flat
    // copy fills them all.
    for (size_t b = 0; b < bytes.size(); b++) bits[b] = uint8_t(bytes[b]);
    return true;
}

// The glyphs the entries give, each placed from the bitmap array.
bool glyphs_of(const Head& h, const std::vector<long>& bytes, const std::vector<Entry>& entries, bool packed,
               GlyphSet* s) {
    // Narrowed to bytes once, so that place() can take a plain pointer into the array.
    std::vector<uint8_t> bitmap(bytes.size());
    for (size_t k = 0; k < bytes.size(); k++) bitmap[k] = uint8_t(bytes[k]);
    auto within = [](long v, long lo, long hi) { return v >= lo && v <= hi; };
    size_t from = s->glyphs.size();
    blank_glyphs(s, from + entries.size());
    for (size_t k = 0; k < entries.size(); k++) {
        const Entry& e = entries[k];
        if (!within(e.w, 0, max_side) || !within(e.h, 0, max_side) || !within(e.advance, 0, 1L << 20) ||
            !within(e.xoff, -(1L << 20), 1L << 20) || !within(e.yoff, -(1L << 20), 1L << 20))
            return false;
        Glyph& g = s->glyphs[from + k];
        g.code = int32_t(e.code);
        g.advance = int(e.advance);
        // An offset equal to the bitmap's size is allowed: a blank glyph at the end of a font
        // points just past the last byte and needs none.
        if (e.code < 0 || e.code > 0x7FFFFFFF || e.offset < 0 || size_t(e.offset) > bitmap.size() ||
            !place(s, h, &g, bitmap.data() + e.offset, bitmap.size() - size_t(e.offset), int(e.w), int(e.h),
                   int(e.xoff), int(e.yoff), packed))
            return false;
    }
    return !s->glyphs.empty();
}

}  // namespace

// The top comment decides everything that follows: the layout picks the function that reads the
// arrays, and the cell is what the glyphs are placed on. The result is built in a local set and
// moved to the caller's only at the end, so a damaged file leaves that one untouched.
bool read_csource(const uint8_t* data, size_t n, GlyphSet* out, std::string* error) {
    const char* d = reinterpret_cast<const char*>(data);
    Head h;
    if (!read_head(d, n, &h)) return fail(error, "not a C font written by glyphed");
    GlyphSet s;
    auto bad = [&](const char* what) { return fail(error, std::string("the C font's ") + what + " is damaged"); };
    if (h.layout == "c-hangul") {
        if (!read_pieces(d, n, h, &s)) return bad("piece array");
        *out = std::move(s);
        return true;
    }
    s.width = h.width;
    s.height = h.height;
    s.xoff = h.left;
    s.descent = h.descent;
    s.font_name = h.font_name;
    // Splits at the last dash: ISO10646-1 gives ISO10646 and 1. Without a dash the whole text is
    // the registry and the encoding stays empty.
    size_t dash = h.charset.rfind('-');
    s.registry = h.charset.substr(0, dash);
    s.encoding = dash == std::string::npos ? "" : h.charset.substr(dash + 1);
    std::vector<long> bytes;
    std::vector<Entry> entries;
    // The default for the error message; entries_lvgl replaces it when it can name the part more
    // closely.
    const char* what = "arrays";
    bool read;
    if (h.layout == "c")
        read = entries_c(d, n, h, &bytes, &entries);
    else if (h.layout == "gfx")
        read = entries_gfx(d, n, h, &bytes, &entries);
    else if (h.layout == "lvgl")
        read = entries_lvgl(d, n, &bytes, &entries, &what);
    else
        return fail(error, "a C font of an unknown layout");
    if (!read) return bad(what);
    // Checked before glyphs_of makes room for that many cells.
    if (entries.size() > most_glyphs(s.glyph_bytes())) return too_large(error, "C font");
    // Only the plain layout pads its rows; the GFX and LVGL bitmaps are packed.
    if (!glyphs_of(h, bytes, entries, h.layout != "c", &s)) return bad("glyph table");
    *out = std::move(s);
    return true;
}

namespace {

// Compares the same opening words as read_head. The length is tested first, so that memcmp stays
// within the data.
bool sniff(const uint8_t* d, size_t n, const std::string&) {
    const char* lead = "/* glyphed C font (";
    return n >= strlen(lead) && memcmp(d, lead, strlen(lead)) == 0;
}
bool never(const uint8_t*, size_t, const std::string&) { return false; }  // c's sniff takes every layout

// All four formats share this reader, because the file itself names its layout.
bool read(const uint8_t* d, size_t n, const ReadOptions&, GlyphSet* out, std::string* error) {
    return read_csource(d, n, out, error);
}

// Makes a separate function for each format, so that the tables below can hold a plain pointer
// with the format already fixed.
template <Format F>
bool fit(Fit* f, std::string* error) {
    return layout_fit(f, F, error);
}

// Case doesn't matter, so FONT.H counts as a header too, but .hpp does not.
bool header_name(const std::string& name) {
    std::string lower = ascii::lowered(name);
    return lower.size() >= 2 && lower.compare(lower.size() - 2, 2, ".h") == 0;
}

// Has nothing left to refuse: layout_fit has already turned away the sets that can't be written.
// The output file's name decides both the C name and whether the result is a header.
bool write_c(const GlyphSet& s, const Fit& f, std::vector<uint8_t>* out, std::string*) {
    write_plain(s, ident(f.o->name), header_name(f.o->name), out, &f.report);
    return true;
}
// Shares its name with the function that does the work; the arguments tell the two apart, so this
// is no recursion. The LVGL and Hangul ones below work the same way.
bool write_gfx(const GlyphSet& s, const Fit& f, std::vector<uint8_t>* out, std::string*) {
    write_gfx(s, ident(f.o->name), out, &f.report);
    return true;
}
bool write_lvgl(const GlyphSet& s, const Fit& f, std::vector<uint8_t>* out, std::string*) {
    write_lvgl(s, ident(f.o->name), out, &f.report);
    return true;
}
bool write_hangul(const GlyphSet& s, const Fit& f, std::vector<uint8_t>* out, std::string*) {
    write_hangul(s, ident(f.o->name), out, &f.report);
    return true;
}

}  // namespace

// The only one of the four with file extensions and a working sniff. A file in any of the layouts
// is therefore recognised as this format, and read_csource sorts out which one it is.
const FormatInfo c_format = {Format::c, "c", {}, "C", {".c", ".h"}, nullptr, sniff, read, fit<Format::c>, write_c, true};
const FormatInfo gfx_format = {Format::gfx, "gfx", {}, "GFX fonts", {}, nullptr, never, read, fit<Format::gfx>,
                               write_gfx, true};
const FormatInfo lvgl_format = {Format::lvgl, "lvgl", {}, "LVGL fonts", {}, nullptr, never, read, fit<Format::lvgl>,
                                write_lvgl, true};
const FormatInfo c_hangul_format = {Format::c_hangul, "c-hangul", {}, "C", {}, nullptr, never, read,
                                    fit<Format::c_hangul>, write_hangul};

}  // namespace formats
