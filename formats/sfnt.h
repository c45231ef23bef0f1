// What the OpenType files (bitmap-only .otb, pixel-outline .ttf, .woff2)
// share behind formats.h: the container, the tables built from a set, and
// the reading of strikes.
#pragma once

#include <array>
#include <cmath>
#include <map>

#include "internal.h"

namespace formats {
namespace sfnt {

constexpr uint32_t tag(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
           uint32_t(uint8_t(t[3]));
}

// Font units to a pixel: hmtx x ppem / unitsPerEm is then a whole pixel.
constexpr int units_per_pixel = 64;

// Big-endian bytes out.
struct Out {
    std::vector<uint8_t> b;
    void u8(unsigned v) { b.push_back(uint8_t(v)); }
    void u16(unsigned v) {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
    }
    void i16(int v) { u16(unsigned(v) & 0xFFFF); }
    void u32(uint32_t v) {
        u16(v >> 16);
        u16(v & 0xFFFF);
    }
    void i64(int64_t v) {
        u32(uint32_t(uint64_t(v) >> 32));
        u32(uint32_t(uint64_t(v)));
    }
    void zeros(size_t n) { b.insert(b.end(), n, 0); }
    void align4() {
        while (b.size() % 4) b.push_back(0);
    }
    size_t size() const { return b.size(); }
    void put16(size_t at, unsigned v) {
        b[at] = uint8_t(v >> 8);
        b[at + 1] = uint8_t(v);
    }
    void put32(size_t at, uint32_t v) {
        put16(at, v >> 16);
        put16(at + 2, v & 0xFFFF);
    }
};

inline unsigned be16(const uint8_t* p) { return unsigned(p[0]) << 8 | p[1]; }
inline int bes16(const uint8_t* p) { return int16_t(be16(p)); }
inline uint32_t be32(const uint8_t* p) { return uint32_t(be16(p)) << 16 | be16(p + 2); }

// A glyph as the tables see it: its ink box on the cell and its advance.
struct Ink {
    int left = 0, top = 0, width = 0, height = 0;  // in cell pixels; width 0: blank
    int advance = 0;
    int bearing_x = 0, bearing_y = 0;  // from the origin, y up (EBDT's)
};

// The set in sfnt terms, worked out once for every table.
struct Layout {
    const GlyphSet* set = nullptr;
    int ppem = 0, ascent = 0, descent = 0;  // line metrics in pixels
    int units = 0;                          // unitsPerEm
    std::vector<Ink> ink;                   // glyph 0 (.notdef) first, then the set's
    std::vector<const Glyph*> glyph;        // the same order; glyph[0] the default's image or null
    std::vector<std::pair<uint32_t, uint16_t>> cmap;  // code point, glyph id; sorted
    std::string family, style, copyright, version;
    bool bold = false, italic = false, fixed = false;
};

bool layout(const GlyphSet& s, Layout* out, std::string* error);
int pixel_size(const GlyphSet& s);  // the strike's: PIXEL_SIZE, else the cell's height
// Glyph i's pixel at cell column x, row y (.notdef's box where the set has no default).
bool pixel(const Layout& l, size_t i, int x, int y);
// OS/2's ulUnicodeRange1..4 and ulCodePageRange1..2: what the codes cover.
void unicode_ranges(const Layout& l, uint32_t bits[4]);
void code_pages(const Layout& l, uint32_t bits[2]);

// The tables every file gets: head hhea hmtx maxp(0.5) cmap name OS/2 post EBLC EBDT.
// extra_name: name ID 10's text ("" none).
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> common_tables(const Layout& l,
                                                                     const std::string& extra_name);
// Table records sorted, checksums, head's checkSumAdjustment.
std::vector<uint8_t> assemble(std::vector<std::pair<uint32_t, std::vector<uint8_t>>> tables);

// A file's table directory.
struct Tables {
    std::map<uint32_t, std::pair<const uint8_t*, size_t>> at;
    bool find(uint32_t t, const uint8_t** d, size_t* n) const {
        auto i = at.find(t);
        if (i == at.end()) return false;
        *d = i->second.first;
        *n = i->second.second;
        return true;
    }
};
bool parse(const uint8_t* d, size_t n, Tables* out, std::string* error);
bool is_sfnt(const uint8_t* d, size_t n);
bool has_outlines(const Tables& t);

// Each glyph id's code points as a font maps them (the first 64 a glyph),
// for a whole font in one list: every add, then sort, then give.
class GlyphCodes {
  public:
    explicit GlyphCodes(size_t glyphs) : start_(glyphs + 1) {}
    // Ids past the font and codes past U+10FFFF are left out.
    void add(uint32_t glyph, uint32_t code);
    void sort();
    bool any() const { return !codes_.empty(); }
    bool has(size_t glyph) const { return start_[glyph + 1] > start_[glyph]; }
    // The lowest code is the glyph's code; with more, the table lists them all.
    void give(size_t glyph, Glyph* g) const;

  private:
    std::vector<uint32_t> start_;  // by add, glyph g's count at g + 1; by sort, where each glyph's start
    std::vector<std::pair<uint32_t, uint32_t>> codes_;  // glyph, code
};

// Our own reader of an sfnt's bitmap strike (the one of ppem, or the first
// for 0), with codes, advances, names and the cell from head's box.
bool read_strike(const uint8_t* d, size_t n, int ppem, GlyphSet* out, std::string* error);

// The OTB and TTF: the set fitted (cell within what the tables hold, codes
// in Unicode, one glyph a code), and the losses.
bool fit(Fit* f, std::string* error);
bool write_otb(const GlyphSet& s, std::vector<uint8_t>* out, std::string* error);
bool write_ttf(const GlyphSet& s, std::vector<uint8_t>* out, std::string* error);

// The ink of a w x h image as closed contours of pixel corners (columns
// and rows, y down), for glyf.
struct Point {
    int x, y;
};
std::vector<std::vector<Point>> trace(int w, int h, const std::function<bool(int, int)>& on);
// The same for image after image, in room kept from one to the next: the
// image's contours are the first count of each.
struct Contours {
    std::vector<std::vector<Point>> each;
    size_t count = 0;
    std::vector<uint8_t> edges;  // the tracer's own
};
void trace(int w, int h, const std::function<bool(int, int)>& on, Contours* out);

// WOFF2 from a TTF and back; false where the build has no WOFF2 library.
bool to_woff2(const std::vector<uint8_t>& ttf, std::vector<uint8_t>* out, std::string* error);
bool from_woff2(const uint8_t* d, size_t n, std::vector<uint8_t>* out, std::string* error);

// FreeType's view of a file: a strike of ppem (the first for 0), or the
// outlines rendered hinted monochrome at ppem. false where the build has no
// FreeType (the web build), with no error.
bool freetype_available();
bool freetype_read(const uint8_t* d, size_t n, int ppem, bool outline, GlyphSet* out, std::string* error);

// Glyph by glyph, pixels, advance and baseline: the file as read against
// the set it was made from.
bool same_set(const GlyphSet& meant, const GlyphSet& back, const char* how, std::string* error);

// The file written from meant, read back as desktops will see it: the strike,
// and a TTF's outlines at the native size, on the same baseline.
bool check(const GlyphSet& meant, bool outlines, const std::vector<uint8_t>& file, std::string* error);

// A name record's UTF-16BE as UTF-8.
std::string from_utf16be(const uint8_t* d, size_t n);
// What a reader keeps of a font's names, as BDF properties.
void name_properties(GlyphSet* s, int size, const std::string& family, bool bold, bool italic,
                     const std::string& copyright);

// The standard properties the tables are written from.
std::string property(const GlyphSet& s, const char* key);

}  // namespace sfnt
}  // namespace formats
