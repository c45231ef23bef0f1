// What the formats' files share behind formats.h.
#pragma once

#include <cstring>
#include <functional>

#include "formats.h"

namespace formats {

// Writers: the set is already fitted to what the format holds.
void write_glyphset(const GlyphSet& s, std::vector<uint8_t>* out);
void write_bdf(const GlyphSet& s, std::vector<uint8_t>* out);
void write_psf1(const GlyphSet& s, std::vector<uint8_t>* out);
void write_psf2(const GlyphSet& s, std::vector<uint8_t>* out);
void write_hex(const GlyphSet& s, std::vector<uint8_t>* out);
bool write_sheet(const GlyphSet& s, int columns, int32_t first, std::vector<uint8_t>* out);
void write_libfont(const LibFont& kind, const GlyphSet& s, std::vector<uint8_t>* out);
// C fonts: the layout f (c, gfx, lvgl, c_hangul); a name ending in .h makes the
// plain layout a header of its own. *report: the sizes.
void write_csource(const GlyphSet& s, Format f, const std::string& name, std::vector<uint8_t>* out,
                   std::string* report);
bool is_csource(const uint8_t* d, size_t n);
// The set as a C layout holds it: codes in Unicode, sorted, one glyph a code.
bool c_layout_fit(GlyphSet* m, Format f, const WriteOptions& o, std::vector<Loss>* ls, std::string* error);
// The text both the plain C layout and the composer's header declare their types with.
extern const char* const c_font_types;

// A glyph's advance: its own, or the set's width.
inline int advance_of(const GlyphSet& s, const Glyph& g) { return g.advance > 0 ? g.advance : s.width; }
// Codes in another charset become Unicode where it has them; the count of
// those that do not.
long to_unicode(GlyphSet* s);

// How many parts a file of so many bytes is read in at once (1: one pass).
unsigned parts_for(size_t bytes);
// fn(i) for every i below count, at once where threads are to be had.
void in_parts(size_t count, const std::function<void(size_t)>& fn);
// Up to parts pieces of [begin, end), each after the newline of a mark
// ("\nSTARTCHAR", "\n") but the first: the piece starts, then end.
std::vector<const char*> cut_lines(const char* begin, const char* end, unsigned parts, const char* mark);

// An image block's pixels (any bit phase) as rows of (width + 7) div 8 bytes.
void block_to_bits(const uint8_t* rec, int width, int height, uint8_t* bits);


// The largest glyph any reader takes, and the most pixel bytes of a set, so
// that a hostile header cannot ask for more memory than a font needs.
constexpr int max_side = 1024;
constexpr size_t max_set_bytes = size_t(512) << 20;
constexpr long max_glyphs = 0x110000;  // as many as Unicode has code points

inline bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

inline void put(std::vector<uint8_t>* out, const std::string& s) {
    out->insert(out->end(), s.begin(), s.end());
}
inline void put(std::vector<uint8_t>* out, const char* s, size_t n) { out->insert(out->end(), s, s + n); }

inline uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void put_le32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; i++) out->push_back(uint8_t(v >> (8 * i)));
}

// Appends n as decimal to p, returns the end.
inline char* put_dec(char* p, long n) {
    char tmp[24];
    int k = 0;
    unsigned long u = n < 0 ? 0ul - (unsigned long)n : (unsigned long)n;
    do tmp[k++] = char('0' + u % 10);
    while (u /= 10);
    if (n < 0) *p++ = '-';
    while (k) *p++ = tmp[--k];
    return p;
}

constexpr char hexdigit[] = "0123456789ABCDEF";

// Each byte's two upper-case digits.
struct HexPairs {
    char v[256][2];
    constexpr HexPairs() : v() {
        for (int c = 0; c < 256; c++)
            v[c][0] = "0123456789ABCDEF"[c >> 4], v[c][1] = "0123456789ABCDEF"[c & 15];
    }
};
inline constexpr HexPairs hexpairs{};

struct HexTable {
    int8_t v[256];
    constexpr HexTable() : v() {
        for (int c = 0; c < 256; c++)
            v[c] = int8_t(c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : -1);
    }
};
inline constexpr HexTable hextable{};
inline int hexval(char c) { return hextable.v[uint8_t(c)]; }

}  // namespace formats
