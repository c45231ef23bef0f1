// The bitmap-only OpenType font (.otb): one EBLC/EBDT strike at the set's
// pixel size, and what desktops need around it. Also the fitting that the
// outline TTF shares, and OS/2's coverage bits.
#include <iconv.h>

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "sfnt.h"

namespace formats {
namespace sfnt {

namespace {

// ulUnicodeRange bits: the blocks each stands for.
struct Range {
    // Both ends are inclusive. A bit may have several rows, and one code in any of them sets it.
    uint32_t first, last;
    int bit;
};
// Rows need no order by code, since unicode_ranges tries each one. Bit 57 has no row because it
// stands for everything past 0xFFFF and is set on its own.
const Range ranges[] = {
    {0x0000, 0x007F, 0},     {0x0080, 0x00FF, 1},     {0x0100, 0x017F, 2},     {0x0180, 0x024F, 3},
    {0x0250, 0x02AF, 4},     {0x1D00, 0x1DBF, 4},     {0x02B0, 0x02FF, 5},     {0xA700, 0xA71F, 5},
    {0x0300, 0x036F, 6},     {0x1DC0, 0x1DFF, 6},     {0x0370, 0x03FF, 7},     {0x2C80, 0x2CFF, 8},
    {0x0400, 0x052F, 9},     {0x2DE0, 0x2DFF, 9},     {0xA640, 0xA69F, 9},     {0x0530, 0x058F, 10},
    {0x0590, 0x05FF, 11},    {0xA500, 0xA63F, 12},    {0x0600, 0x06FF, 13},    {0x0750, 0x077F, 13},
    {0x07C0, 0x07FF, 14},    {0x0900, 0x097F, 15},    {0x0980, 0x09FF, 16},    {0x0A00, 0x0A7F, 17},
    {0x0A80, 0x0AFF, 18},    {0x0B00, 0x0B7F, 19},    {0x0B80, 0x0BFF, 20},    {0x0C00, 0x0C7F, 21},
    {0x0C80, 0x0CFF, 22},    {0x0D00, 0x0D7F, 23},    {0x0E00, 0x0E7F, 24},    {0x0E80, 0x0EFF, 25},
    {0x10A0, 0x10FF, 26},    {0x2D00, 0x2D2F, 26},    {0x1B00, 0x1B7F, 27},    {0x1100, 0x11FF, 28},
    {0x1E00, 0x1EFF, 29},    {0x2C60, 0x2C7F, 29},    {0xA720, 0xA7FF, 29},    {0x1F00, 0x1FFF, 30},
    {0x2000, 0x206F, 31},    {0x2E00, 0x2E7F, 31},    {0x2070, 0x209F, 32},    {0x20A0, 0x20CF, 33},
    {0x20D0, 0x20FF, 34},    {0x2100, 0x214F, 35},    {0x2150, 0x218F, 36},    {0x2190, 0x21FF, 37},
    {0x27F0, 0x27FF, 37},    {0x2900, 0x297F, 37},    {0x2B00, 0x2BFF, 37},    {0x2200, 0x22FF, 38},
    {0x2A00, 0x2AFF, 38},    {0x27C0, 0x27EF, 38},    {0x2980, 0x29FF, 38},    {0x2300, 0x23FF, 39},
    {0x2400, 0x243F, 40},    {0x2440, 0x245F, 41},    {0x2460, 0x24FF, 42},    {0x2500, 0x257F, 43},
    {0x2580, 0x259F, 44},    {0x25A0, 0x25FF, 45},    {0x2600, 0x26FF, 46},    {0x2700, 0x27BF, 47},
    {0x3000, 0x303F, 48},    {0x3040, 0x309F, 49},    {0x30A0, 0x30FF, 50},    {0x31F0, 0x31FF, 50},
    {0x3100, 0x312F, 51},    {0x31A0, 0x31BF, 51},    {0x3130, 0x318F, 52},    {0xA840, 0xA87F, 53},
    {0x3200, 0x32FF, 54},    {0x3300, 0x33FF, 55},    {0xAC00, 0xD7AF, 56},    {0x10900, 0x1091F, 58},
    {0x4E00, 0x9FFF, 59},    {0x2E80, 0x2FFF, 59},    {0x3400, 0x4DBF, 59},    {0x3190, 0x319F, 59},
    {0x20000, 0x2A6DF, 59},  {0xE000, 0xF8FF, 60},    {0x31C0, 0x31EF, 61},    {0xF900, 0xFAFF, 61},
    {0x2F800, 0x2FA1F, 61},  {0xFB00, 0xFB4F, 62},    {0xFB50, 0xFDFF, 63},    {0xFE20, 0xFE2F, 64},
    {0xFE10, 0xFE1F, 65},    {0xFE30, 0xFE4F, 65},    {0xFE50, 0xFE6F, 66},    {0xFE70, 0xFEFF, 67},
    {0xFF00, 0xFFEF, 68},    {0xFFF0, 0xFFFF, 69},    {0x0F00, 0x0FFF, 70},    {0x0700, 0x074F, 71},
    {0x0780, 0x07BF, 72},    {0x0D80, 0x0DFF, 73},    {0x1000, 0x109F, 74},    {0x1200, 0x139F, 75},
    {0x2D80, 0x2DDF, 75},    {0x13A0, 0x13FF, 76},    {0x1400, 0x167F, 77},    {0x1680, 0x169F, 78},
    {0x16A0, 0x16FF, 79},    {0x1780, 0x17FF, 80},    {0x19E0, 0x19FF, 80},    {0x1800, 0x18AF, 81},
    {0x2800, 0x28FF, 82},    {0xA000, 0xA4CF, 83},    {0x1700, 0x177F, 84},    {0x10300, 0x1032F, 85},
    {0x10330, 0x1034F, 86},  {0x10400, 0x1044F, 87},  {0x1D000, 0x1D24F, 88},  {0x1D400, 0x1D7FF, 89},
    {0xF0000, 0x10FFFD, 90}, {0xFE00, 0xFE0F, 91},    {0xE0100, 0xE01EF, 91},  {0xE0000, 0xE007F, 92},
    {0x1900, 0x194F, 93},    {0x1950, 0x197F, 94},    {0x1980, 0x19DF, 95},    {0x1A00, 0x1A1F, 96},
    {0x2C00, 0x2C5F, 97},    {0x2D30, 0x2D7F, 98},    {0x4DC0, 0x4DFF, 99},    {0xA800, 0xA82F, 100},
    {0x10000, 0x1013F, 101}, {0x10140, 0x1018F, 102}, {0x10380, 0x1039F, 103}, {0x103A0, 0x103DF, 104},
    {0x10450, 0x1047F, 105}, {0x10480, 0x104AF, 106}, {0x10800, 0x1083F, 107}, {0x10A00, 0x10A5F, 108},
    {0x1D300, 0x1D35F, 109}, {0x12000, 0x1247F, 110}, {0x1D360, 0x1D37F, 111}, {0x1B80, 0x1BBF, 112},
    {0x1C00, 0x1C4F, 113},   {0x1C50, 0x1C7F, 114},   {0xA880, 0xA8DF, 115},   {0xA900, 0xA92F, 116},
    {0xA930, 0xA95F, 117},   {0xAA00, 0xAA5F, 118},   {0x10190, 0x101CF, 119}, {0x101D0, 0x101FF, 120},
    {0x102A0, 0x102DF, 121}, {0x10280, 0x1029F, 121}, {0x10920, 0x1093F, 121}, {0x1F000, 0x1F09F, 122},
};

// A code page and the charset whose characters it stands for (Wansung:
// KS X 1001, not all of UHC).
struct Page {
    // Counted across both words of the code page field, so 32 and up fall in the second word.
    int bit;
    const char* charset;
    // Whether the characters past ASCII are looked for as two-byte codes; such a page is also
    // judged without asking for ASCII.
    bool wide;
};
const Page pages[] = {
    {0, "CP1252", false},      {1, "CP1250", false}, {2, "CP1251", false}, {3, "CP1253", false},
    {4, "CP1254", false},      {5, "CP1255", false}, {6, "CP1256", false}, {7, "CP1257", false},
    {8, "CP1258", false},      {16, "TIS-620", false}, {17, "EUC-JP", true}, {18, "EUC-CN", true},
    {19, "EUC-KR", true},      {20, "BIG5", true},   {21, "JOHAB", true},  {29, "MACINTOSH", false},
    {48, "CP869", false},      {49, "CP866", false}, {50, "CP865", false}, {51, "CP864", false},
    {52, "CP863", false},      {53, "CP862", false}, {54, "CP861", false}, {55, "CP860", false},
    {56, "CP857", false},      {57, "CP855", false}, {58, "CP852", false}, {59, "CP775", false},
    {60, "CP737", false},      {61, "ISO-8859-6", false}, {62, "CP850", false}, {63, "CP437", false},
};

// The characters of each page past ASCII, found once through iconv.
const std::vector<std::vector<uint32_t>>& page_chars() {
    // Entry i belongs to pages[i]. A charset that iconv does not know still gets an empty list,
    // which keeps the two in step. call_once lets several threads ask at the same time.
    static std::vector<std::vector<uint32_t>> all;
    static std::once_flag once;
    std::call_once(once, [] {
        for (const Page& p : pages) {
            std::vector<uint32_t> chars;
            // Naming the byte order fixes how the four bytes are put together below and keeps a
            // byte order mark out of the output.
            iconv_t cd = iconv_open("UTF-32BE", p.charset);
            if (cd != (iconv_t)-1) {
                auto one = [&](const char* in, size_t n) {
                    char u[8];
                    char* ip = const_cast<char*>(in);
                    char* op = u;
                    size_t il = n, ol = sizeof u;
                    // Puts the converter back to its initial state, so that a failed try leaves
                    // nothing behind for the next one.
                    iconv(cd, nullptr, nullptr, nullptr, nullptr);
                    // Takes the input only if all of it became exactly one character. Two bytes
                    // that read as two characters fill all 8 bytes of u, leave ol at 0 and are
                    // passed over.
                    if (iconv(cd, &ip, &il, &op, &ol) != (size_t)-1 && il == 0 && ol == 4) {
                        uint32_t v = uint32_t(uint8_t(u[0])) << 24 | uint32_t(uint8_t(u[1])) << 16 |
                                     uint32_t(uint8_t(u[2])) << 8 | uint8_t(u[3]);
                        // Leaves out ASCII and the control codes up to 0x9F, which say nothing
                        // about a page.
                        if (v >= 0xA0) chars.push_back(v);
                    }
                };
                if (p.wide) {
                    // The loops cover more pairs than any one charset has; those that are not a
                    // character fail in one and add nothing.
                    for (int a = 0x81; a <= 0xFE; a++)
                        for (int b = 0x31; b <= 0xFE; b++) {
                            char in[2] = {char(a), char(b)};
                            one(in, 2);
                        }
                } else {
                    for (int a = 0x80; a <= 0xFF; a++) {
                        char in[1] = {char(a)};
                        one(in, 1);
                    }
                }
                iconv_close(cd);
            }
            std::sort(chars.begin(), chars.end());
            // Two codes of a charset may give the same character. It must count once, as
            // code_pages measures a share of characters.
            chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
            all.push_back(std::move(chars));
        }
    });
    return all;
}

// Needs l.cmap sorted by code. The comparison looks at the code alone, so the glyph number 0 in
// the key plays no part.
bool has_code(const Layout& l, uint32_t c) {
    return std::binary_search(l.cmap.begin(), l.cmap.end(), std::make_pair(c, uint16_t(0)),
                              [](auto& a, auto& b) { return a.first < b.first; });
}

// The PostScript glyph name of a code.
std::string code_name(int32_t c) {
    char buf[16];
    // 0xAC00 becomes uniAC00 and 0x1F600 becomes u1F600. The code must not be negative, which
    // names_fit checks before calling.
    snprintf(buf, sizeof buf, c > 0xFFFF ? "u%05X" : "uni%04X", unsigned(c));
    return buf;
}

bool good_name(const std::string& n) {
    // .notdef is refused because names_fit keeps that name for itself.
    if (n.empty() || n.size() > 63 || n == ".notdef") return false;
    for (char c : n)
        if (c <= 32 || c >= 127 || strchr("[](){}<>/%", c)) return false;
    return true;
}

}  // namespace

// Bits are only ORed in, so the caller passes them zeroed. l.cmap must be sorted.
void unicode_ranges(const Layout& l, uint32_t bits[4]) {
    for (const Range& r : ranges) {
        // Glyph number 0 sorts before any other for the same code, so this finds the first entry
        // at or past r.first. With U+AC00 in the font, the row of bit 56 matches and sets bit 24
        // of bits[1].
        auto it = std::lower_bound(l.cmap.begin(), l.cmap.end(), std::make_pair(r.first, uint16_t(0)));
        if (it != l.cmap.end() && it->first <= r.last) bits[r.bit / 32] |= 1u << (r.bit % 32);
    }
    // The map is sorted, so its last entry alone tells whether any code lies past 0xFFFF.
    if (!l.cmap.empty() && l.cmap.back().first > 0xFFFF) bits[57 / 32] |= 1u << (57 % 32);
}

void code_pages(const Layout& l, uint32_t bits[2]) {
    // Three quarters of the page's characters past ASCII; a page of one
    // byte a character needs ASCII in full too (a Korean or Japanese bitmap
    // font went with an ASCII font of its own).
    bool ascii = true;
    for (uint32_t c = 0x20; c < 0x7F; c++) ascii &= has_code(l, c);
    const auto& chars = page_chars();
    for (size_t i = 0; i < chars.size(); i++) {
        // An empty list must be skipped: with no characters, 0 >= 0 below would claim a page that
        // could not be looked up.
        if (chars[i].empty() || (!pages[i].wide && !ascii)) continue;
        size_t have = 0;
        for (uint32_t c : chars[i]) have += has_code(l, c);
        // Whole numbers keep the three quarters exact: a page of 96 characters needs 72, as 72 * 4
        // = 96 * 3.
        if (have * 4 >= chars[i].size() * 3) bits[pages[i].bit / 32] |= 1u << (pages[i].bit % 32);
    }
}

namespace {

// Codes in Unicode, one glyph a code point (a glyph's other code points
// beside its code); the default character by its place, as its code changes.
void unicode_fit(Fit* f) {
    GlyphSet* m = &f->m;
    long fallback = -1;
    std::string def = property(*m, "DEFAULT_CHAR");
    // Must run before to_unicode, because DEFAULT_CHAR is written in the codes the set came with.
    // The first glyph with that code is taken.
    for (size_t k = 0; k < m->glyphs.size() && !def.empty(); k++)
        if (m->glyphs[k].code == strtol(def.c_str(), nullptr, 10)) {
            fallback = long(k);
            break;
        }
    // The old property goes in any case; a new one is written at the end only if its glyph still
    // has a code.
    m->properties.erase(std::remove_if(m->properties.begin(), m->properties.end(),
                                       [](const std::string& p) { return p.compare(0, 13, "DEFAULT_CHAR ") == 0; }),
                        m->properties.end());
    f->add(Loss::codes_dropped, to_unicode(m),
           "glyphs lose their codes, which have no Unicode (OpenType holds Unicode)");
    // The codes could not be turned into Unicode at all, so every code goes, and the Unicode
    // tables with them. The glyphs themselves stay, without a code.
    if (!m->unicode_codes()) {
        long coded = 0;
        for (Glyph& g : m->glyphs) coded += g.code >= 0, g.code = -1;
        f->add(Loss::codes_dropped, coded, no_charset_loss(m->registry, f->who));
        for (Glyph& g : m->glyphs) g.unicode.clear();
    }
    // One flag a code point for the whole set. Glyphs are taken in order, so the earliest one
    // keeps a code that several claim.
    std::vector<bool> taken(0x110000);
    long shared = 0, sequences = 0;
    std::vector<uint32_t> cps, kept;  // a glyph's, the room kept from glyph to glyph
    for (Glyph& g : m->glyphs) {
        cps.clear();
        kept.clear();
        if (g.code >= 0) cps.push_back(uint32_t(g.code));
        for (const std::u32string& u : g.unicode) {
            if (u.size() == 1)
                cps.push_back(uint32_t(u[0]));
            else
                sequences++;
        }
        std::sort(cps.begin(), cps.end());
        // A table often repeats the glyph's own code. Left in, the repeat would find the code
        // taken by the glyph itself and be reported as a loss.
        cps.erase(std::unique(cps.begin(), cps.end()), cps.end());
        bool lost = false;
        for (uint32_t c : cps) {
            // Past the last code point, a surrogate, or 0xFFFF, which is no character. It is
            // tested before taken[c], which has no entry past 0x10FFFF.
            bool bad = c > 0x10FFFF || (c >= 0xD800 && c < 0xE000) || c == 0xFFFF;
            if (bad || taken[c]) {
                lost = true;
            } else {
                taken[c] = true;
                kept.push_back(c);
            }
        }
        // Counts glyphs, not codes: one that loses three codes adds 1.
        shared += lost;
        // The list is sorted, so the lowest code kept becomes the glyph's own. Code 0x2126 with a
        // table entry of 0x03A9 ends as code 0x03A9 and a table of both.
        g.code = kept.empty() ? -1 : int32_t(kept[0]);
        g.unicode.clear();
        if (kept.size() > 1)
            for (uint32_t c : kept) g.unicode.push_back(std::u32string(1, char32_t(c)));
    }
    // The index from before the conversion leads to the glyph's new code. If it lost its code, the
    // font goes without a default character.
    if (fallback >= 0 && m->glyphs[size_t(fallback)].code >= 0)
        m->properties.push_back("DEFAULT_CHAR " + std::to_string(m->glyphs[size_t(fallback)].code));
    f->add(Loss::sequences_dropped, sequences, "sequences are left out (OpenType maps single code points)");
    f->add(Loss::codes_dropped, shared,
           "glyphs lose a code that an earlier glyph has, or that is no character (OpenType maps a code to "
           "one glyph)");
}

// The cell within what EBDT's signed bytes reach from the origin, and
// advances within its byte.
void reach_fit(Fit* f) {
    GlyphSet* m = &f->m;
    // An unknown descent is taken as an eighth of the height: a cell of 16 rows gets descent 2 and
    // ascent 14.
    int descent = m->descent != unknown_descent ? m->descent : m->height / 8;
    int ascent = m->height - descent;
    // The window of columns to keep, x1 exclusive. Column x lies at x + xoff from the origin,
    // which must stay within -128 to 127: a cell 300 wide with xoff -10 keeps columns 0 to 137.
    int x0 = std::max(0, -128 - m->xoff), x1 = std::min(m->width, 128 - m->xoff);
    // The same for rows: the top edge may stand at most 127 above the baseline and the bottom edge
    // at most 128 below it.
    int y0 = std::max(0, ascent - 127), y1 = std::min(m->height, ascent + 128);
    bool moved = x1 <= x0 || y1 <= y0;
    if (moved) {
        // A cell wholly out of reach comes as near the origin as it must.
        x0 = 0, x1 = std::min(m->width, 256), y0 = 0, y1 = std::min(m->height, 255);
        // Moves the cell just far enough. A cell 20 wide at xoff 200 goes to 108, so its right
        // edge is at 128. The limits of 256 columns and 255 rows above keep the lower bound of
        // both clamps from passing the upper one.
        m->xoff = std::clamp(m->xoff, -128, 128 - x1);
        ascent = std::clamp(ascent, y1 - 128, 127);
    }
    if (moved || x0 > 0 || x1 < m->width || y0 > 0 || y1 < m->height) {
        f->add(Loss::size_changed, long(m->glyphs.size()),
               std::string(moved ? "glyphs are moved toward the origin and cut to " : "glyphs are cut to ") +
                   std::to_string(x1 - x0) + "x" + std::to_string(y1 - y0) +
                   " (OpenType bitmaps reach 128 pixels from the origin)");
        // advance_of looks at the set as well as the glyph, so the advances are written down
        // before reshape changes the cell.
        for (Glyph& g : m->glyphs) g.advance = advance_of(*m, g);
        reshape(m, x1 - x0, y1 - y0, -x0, -y0);
        // Columns cut at the left shift the cell's start by as many, so the ink left stays where
        // it was: xoff -140 with 12 columns cut becomes -128. The ascent follows the rows cut at
        // the top in the same way.
        m->xoff += x0;
        ascent -= y0;
    }
    // Set even when nothing was cut, so from here on the descent is a known number.
    m->descent = m->height - ascent;
    long wide = 0;
    for (Glyph& g : m->glyphs) {
        int a = advance_of(*m, g);
        wide += a > 255;
        g.advance = std::min(a, 255);
    }
    f->add(Loss::widths_changed, wide, "glyphs' advances are cut to 255 pixels (OpenType bitmaps hold 255)");
}

// Every glyph a PostScript name of its own, within what post 2.0 numbers.
void names_fit(Fit* f) {
    GlyphSet* m = &f->m;
    std::unordered_set<std::string> names{".notdef"};
    for (size_t k = 0; k < m->glyphs.size(); k++) {
        Glyph& g = m->glyphs[k];
        // A usable name stays with the first glyph that has it; a later glyph of the same name
        // gets one made from its code or place.
        if (!good_name(g.name) || names.count(g.name)) {
            g.name = g.code >= 0 ? code_name(g.code) : "glyph" + std::to_string(k + 1);
            // The made name may itself be taken by an earlier glyph, so numbers are tried until
            // one is free: the third glyph goes from glyph3 to glyph3.1, then glyph3.2.
            for (int n = 1; names.count(g.name); n++) g.name = "glyph" + std::to_string(k + 1) + "." + std::to_string(n);
        }
        names.insert(g.name);
        // What only BDF holds of a glyph goes, as the file read back will have it.
        g.swidth = unset, g.box = Box(), g.alt_code = -1;
    }
    // post 2.0 numbers its own names from 258 in 16 bits; past them a glyph
    // reads back with the name of index 0.
    long unnamed = 0, named = 0;
    // No name is empty by now, so the count is of places. With at most 65534 glyphs left by fit,
    // no more than the last 256 can lose their names.
    for (Glyph& g : m->glyphs)
        if (!g.name.empty() && ++named > 65536 - 258) g.name = ".notdef", unnamed++;
    f->add(Loss::names_dropped, unnamed,
           "glyph names past the 65278th are left out (OpenType numbers them in 16 bits)");
}

}  // namespace

// Refuses no set; whatever does not fit is reported as a loss. Codes are settled before names,
// since names are made from Unicode codes, and the glyphs are cut to number before the later steps
// count theirs.
bool fit(Fit* f, std::string*) {
    GlyphSet* m = &f->m;
    unicode_fit(f);
    if (m->glyphs.size() > 0xFFFE) {
        f->add(Loss::glyphs_dropped, long(m->glyphs.size() - 0xFFFE),
               "glyphs past the first 65534 are left out (OpenType holds 65535 with its .notdef)");
        m->glyphs.resize(0xFFFE);
    }
    reach_fit(f);
    names_fit(f);
    return true;
}

// When layout refuses the set, out is left as it was and error comes from there.
bool write_otb(const GlyphSet& s, std::vector<uint8_t>* out, std::string* error) {
    Layout l;
    if (!layout(s, &l, error)) return false;
    *out = assemble(common_tables(l, ""));
    return true;
}

}  // namespace sfnt
}  // namespace formats

namespace formats {

namespace {

// Outlines decide between this and sniff_ttf for a plain OpenType file, whatever its name. No
// reason is asked of parse, as a failure here only means another format.
bool sniff_otb(const uint8_t* d, size_t n, const std::string&) {
    sfnt::Tables t;
    return sfnt::is_sfnt(d, n) && sfnt::parse(d, n, &t, nullptr) && !sfnt::has_outlines(t);
}

// A collection (.ttc) is read by its first font.
bool sniff_ttf(const uint8_t* d, size_t n, const std::string&) {
    sfnt::Tables t;
    return (n >= 12 && memcmp(d, "ttcf", 4) == 0) ||
           (sfnt::is_sfnt(d, n) && sfnt::parse(d, n, &t, nullptr) && sfnt::has_outlines(t));
}

// Looks at the signature alone; a damaged file is still taken for WOFF2 and fails in read_woff2
// with its reason.
bool sniff_woff2(const uint8_t* d, size_t n, const std::string&) { return n >= 4 && memcmp(d, "wOF2", 4) == 0; }

// Unpacks to a plain font in memory and reads that as the other two formats are read. If unpacking
// fails, nothing is read and its error stands.
bool read_woff2(const uint8_t* d, size_t n, const ReadOptions& o, GlyphSet* out, std::string* error) {
    std::vector<uint8_t> ttf;
    return sfnt::from_woff2(d, n, &ttf, error) && read_opentype(ttf.data(), ttf.size(), o, out, error);
}

// Every file is rendered back before it is handed out.
bool write_otb(const GlyphSet& s, const Fit&, std::vector<uint8_t>* out, std::string* error) {
    // A failed check returns false with out already filled, so the caller must go by the result
    // and not by the bytes.
    return sfnt::write_otb(s, out, error) && sfnt::check(s, false, *out, error);
}

bool write_ttf(const GlyphSet& s, const Fit&, std::vector<uint8_t>* out, std::string* error) {
    return sfnt::write_ttf(s, out, error) && sfnt::check(s, true, *out, error);
}

bool write_woff2(const GlyphSet& s, const Fit&, std::vector<uint8_t>* out, std::string* error) {
    std::vector<uint8_t> ttf, back;
    // The check is made on the font unpacked again from the finished WOFF2, not on the one that
    // went in, so a fault in the packing is caught too.
    return sfnt::write_ttf(s, &ttf, error) && sfnt::to_woff2(ttf, out, error) &&
           sfnt::from_woff2(out->data(), out->size(), &back, error) && sfnt::check(s, true, back, error);
}

}  // namespace

// True for the three OpenType formats when FreeType cannot be had. Records are compared by
// address, and the null that format_info gives for no format equals none of them.
bool own_readback(Format f) {
    const FormatInfo* i = format_info(f);
    return !sfnt::freetype_available() && (i == &otb_format || i == &ttf_format || i == &woff2_format);
}

const FormatInfo otb_format = {Format::otb, "otb", {}, "OpenType", {".otb"}, nullptr,
                               sniff_otb,   read_opentype, sfnt::fit, write_otb, true};
const FormatInfo ttf_format = {Format::ttf, "ttf", {}, "OpenType", {".ttf"}, nullptr,
                               sniff_ttf,   read_opentype, sfnt::fit, write_ttf, true};
// Shares sfnt::fit with the other two because it packs the same TTF, so a set loses the same
// things here; only the name in the loss lines differs.
const FormatInfo woff2_format = {Format::woff2, "woff2", {}, "WOFF2", {".woff2"}, nullptr,
                                 sniff_woff2,   read_woff2, sfnt::fit, write_woff2, true};

}  // namespace formats
