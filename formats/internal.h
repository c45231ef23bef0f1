// What the formats' files share behind formats.h.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>

#include "formats.h"

namespace formats {

// ---- The table of formats ----------------------------------------------------
// Fitting a set to what a format holds: the set as it will be written, and
// what that loses, each loss said once with its count.
struct Fit {
    GlyphSet m;                // the set, being fitted
    std::string registry;      // the charset the set came with
    const WriteOptions* o;
    std::vector<Loss>* ls;
    long coded = 0;            // glyphs with a code, as the set came
    int32_t first = -1;        // a sheet's first code, worked out by its fit
    const char* who;           // the format, as a loss line names it
    mutable std::string report;  // what the writer says of the file it made (a C font's sizes)
    void add(Loss::Kind k, long count, const std::string& text) {
        if (count > 0) ls->push_back({k, count, std::to_string(count) + " " + text});
    }
};

// One format. Each format's file defines its record; the list of them is
// in formats.cpp, in the order detection tries them.
struct FormatInfo {
    Format format;
    const char* word;            // its --to name, and format_word's
    const char* aliases[2];      // other --to names, or null
    const char* holder;          // as a loss line names it
    const char* patterns[2];     // file name endings that ask for it (lower case, before .gz), or null
    bool (*named)(const std::string& name);  // also asked for by this name; may be null
    // Its bytes, by content (the name only for files without a header).
    bool (*sniff)(const uint8_t* d, size_t n, const std::string& name);
    bool (*read)(const uint8_t* d, size_t n, const ReadOptions& o, GlyphSet* out, std::string* error);
    // Fits f->m to what the format holds; false with a reason when it cannot.
    bool (*fit)(Fit* f, std::string* error);
    // Writes a fitted set; false with a reason when it cannot be made.
    bool (*write)(const GlyphSet& s, const Fit& f, std::vector<uint8_t>* out, std::string* error);
    // Its glyphs are found by their codes: a set with none is numbered for it.
    bool by_code = false;
};
extern const FormatInfo glyphset_format, psf1_format, psf2_format, sheet_format, bdf_format, pcf_format, hex_format,
    libfont_format, otb_format, ttf_format, woff2_format, c_format, gfx_format, lvgl_format, c_hangul_format;
const FormatInfo* format_info(Format f);  // null for none

// The text the plain C layout and the composer's header declare their types with.
extern const char* const c_font_types;

// What several formats' fits do.
// Each glyph's ink moved onto a cell of w x h, cell column x going to x + dx
// and row y to y + dy: the count of glyphs that lose ink over its edges.
long reshape(GlyphSet* s, int w, int h, int dx = 0, int dy = 0);
// The ink's bounds in the cell (inclusive); false for a blank glyph.
struct Bounds {
    int x0, y0, x1, y1;
};
bool ink_bounds(const GlyphSet& s, const Glyph& g, Bounds* b);
int advance_of(const GlyphSet& s, const Glyph& g);
long own_widths(const GlyphSet& s);  // glyphs whose advance is not the cell's width
std::string size_text(int w, int h);
long to_unicode(GlyphSet* s);       // codes into Unicode where the charset has them; those lost
// The loss line of codes that cannot become Unicode: their font names no
// charset, or one we know no mapping of.
std::string no_charset_loss(const std::string& registry, const std::string& who);
long extra_unicode(const GlyphSet& s);  // glyphs whose table entry says more than their code
void strip_extras(GlyphSet* s);     // what only BDF holds of a glyph, and Unicode tables
// A glyph the Unicode table gives several code points becomes one glyph a
// code point, the copies right after it; sequences have no place. The count
// of glyphs whose sequences are left out.
long one_a_code_point(GlyphSet* s);
// The losses every target but BDF shares: names, the font's own words, the
// codes only BDF gives a glyph outside its charset.
void plain_losses(Fit* f, bool baseline_kept);
void widths_lost(Fit* f);  // one width for all
void no_codes(GlyphSet* s);
// Every glyph a Unicode code, from first (0 when it is -1) on; false when
// they would pass the largest code.
bool number_glyphs(GlyphSet* s, int32_t first, std::string* error);
void no_advance(GlyphSet* s);

// ORs a bitmap row of the given bytes into cell row y, its first pixel at
// cell column x0; ink outside the cell is clipped, as X draws it.
void place_row(const GlyphSet& s, uint8_t* bits, int y, const uint8_t* src, size_t bytes, long x0);

// Writers: the set is already fitted to what the format holds.
bool write_sheet(const GlyphSet& s, int columns, int32_t first, std::vector<uint8_t>* out);
// Where a writer puts its bytes a piece at a time: false stops it.
using Pieces = std::function<bool(const char* d, size_t n)>;
bool write_bdf(const GlyphSet& s, const Pieces& out);  // false when out said so
size_t bdf_room(const GlyphSet& s);                    // the most bytes its BDF takes

// A large block of a set on huge pages where the system has them, asked
// before it is first written: a page fault a 2 MiB and not a 4 KiB.
void huge_pages(void* p, size_t n);

// A font's pixels in one allocation, glyph k's bytes at k * glyph_bytes:
// grown as glyphs come, so that a reader need not count them first.
class PixelStore {
  public:
    explicit PixelStore(size_t glyph_bytes) : each_(glyph_bytes) {}
    PixelStore(const PixelStore&) = delete;
    PixelStore& operator=(PixelStore&& o) noexcept {
        std::swap(each_, o.each_), std::swap(count_, o.count_), std::swap(room_, o.room_), std::swap(p_, o.p_);
        return *this;
    }
    ~PixelStore();
    void reserve(size_t count);  // throws std::bad_alloc, as add does
    // A new glyph's bytes, all 0; good until the next add.
    uint8_t* add();
    uint8_t* glyph(size_t k) { return p_ + k * each_; }
    void drop() { count_--; }  // the last glyph added
    // Each glyph's rows onto wider ones, of each / rows bytes, the new bytes
    // 0 (throws std::bad_alloc, as add does).
    void widen(size_t each, size_t rows);
    size_t count() const { return count_; }
    // Glyphs from..from + count() of s take their bytes from here, which
    // then holds none.
    void hand_out(GlyphSet* s, size_t from = 0);

  private:
    size_t each_, count_ = 0, room_ = 0;
    uint8_t* p_ = nullptr;
};
// A reader's glyphs one by one (their number, the font as read so far).
using Each = std::function<void(size_t, const GlyphSet&, Glyph&)>;

// A BDF file read as its bytes come, each glyph handed to each once all its
// lines are in: what is kept of the bytes is a glyph or so. Its faults and
// their lines are those of read_bdf.
class BdfReader;
class BdfStream {
  public:
    BdfStream(const Each* each, size_t size);  // size: the whole file's, 0 when not known
    ~BdfStream();
    bool add(const uint8_t* d, size_t n, std::string* error);  // false at a fault
    // After the last bytes: the font without its glyphs.
    bool finish(GlyphSet* out, std::string* error);
    // The glyphs to make room for: what CHARS says, as many as the file can hold at the most.
    size_t expected() const;

  private:
    std::unique_ptr<BdfReader> reader_;
    std::vector<char> carry_;
    size_t retry_ = 0;  // the carry's size at which to read it again
};

// A .hex file read as its bytes come, a line at a time: what it keeps is the
// set (its pixels on the widest cell so far) and a line cut where the bytes
// ended. Its faults and their lines are those of read_hex.
class HexStream {
  public:
    explicit HexStream(size_t size);  // size: the whole file's, 0 when not known
    bool add(const uint8_t* d, size_t n, std::string* error);  // false at a fault
    bool finish(GlyphSet* out, std::string* error);

  private:
    bool line(const char* p, const char* e, std::string* error);
    bool fault(const char* why, std::string* error);
    GlyphSet s_;
    PixelStore store_;
    std::string part_;      // a line whose end has not come
    bool comment_ = false;  // in a comment too long to keep
    long line_ = 0;
    std::string why_;  // the fault, once there is one
};

// s grown to count glyphs, the new ones blank of its size, their pixels in
// one allocation: the first new glyph's bytes, the others' following at
// glyph_bytes() each (null when none is new).
uint8_t* blank_glyphs(GlyphSet* s, size_t count);

// ORs w pixels of a row of bits (bit 7 of src[0] first) into a row of the
// same kind at pixel x; the row holds x + w pixels at least.
inline void or_row(uint8_t* dst, int x, const uint8_t* src, int w) {
    uint8_t* d = dst + x / 8;
    int shift = x % 8, n = (w + 7) / 8;
    for (int k = 0; k < n; k++) {
        unsigned v = src[k];
        if (k == n - 1 && w % 8) v &= 0xFF00u >> (w % 8) & 0xFF;
        d[k] |= uint8_t(v >> shift);
        if (shift && uint8_t(v << (8 - shift))) d[k + 1] |= uint8_t(v << (8 - shift));
    }
}

// A row of up to 8 bytes as one word, its first pixel the top bit: most
// glyphs' rows are moved and measured whole.
inline uint64_t row_word(const uint8_t* row, size_t bytes) {
    uint64_t w = 0;
    switch (bytes) {
    default: w |= uint64_t(row[7]); [[fallthrough]];
    case 7: w |= uint64_t(row[6]) << 8; [[fallthrough]];
    case 6: w |= uint64_t(row[5]) << 16; [[fallthrough]];
    case 5: w |= uint64_t(row[4]) << 24; [[fallthrough]];
    case 4: w |= uint64_t(row[3]) << 32; [[fallthrough]];
    case 3: w |= uint64_t(row[2]) << 40; [[fallthrough]];
    case 2: w |= uint64_t(row[1]) << 48; [[fallthrough]];
    case 1: w |= uint64_t(row[0]) << 56; [[fallthrough]];
    case 0: break;
    }
    return w;
}
// The top n bits of a word (n at most 64), and a word moved right by n
// pixels (left for a negative n), what passes its ends dropped.
inline uint64_t top_bits(long n) { return n <= 0 ? 0 : n >= 64 ? ~uint64_t(0) : ~(~uint64_t(0) >> n); }
inline uint64_t moved(uint64_t w, long n) {
    return n >= 64 || n <= -64 ? 0 : n >= 0 ? w >> n : w << -n;
}

// An image block's pixels (any bit phase) as rows of (width + 7) div 8 bytes.
void block_to_bits(const uint8_t* rec, int width, int height, uint8_t* bits);


// The largest glyph any reader takes, and the most a set may hold (its
// glyphs' pixels, and a glyph's record besides them), so that a hostile
// header or a small packed file cannot ask for more memory than a font
// needs. Reading, writing and checking a file then take a few times that.
constexpr int max_side = 1024;
constexpr size_t max_set_bytes = size_t(512) << 20;
constexpr long max_glyphs = 0x110000;  // as many as Unicode has code points
constexpr size_t glyph_record = 128;  // a Glyph and its allocation, roughly
inline size_t most_glyphs(size_t glyph_bytes) {
    return std::min<size_t>(size_t(max_glyphs), max_set_bytes / (glyph_bytes + glyph_record));
}

inline bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// The reason for a set past those limits (the editor tells it by " too large").
inline bool too_large(std::string* error, const char* what) {
    return fail(error, std::string(what) + " too large (more than 1114112 glyphs or 512 MiB of glyphs)");
}

// A run of count codes from first, each a 32-bit number.
inline bool code_run(int32_t first, size_t count, std::string* error) {
    if (uint64_t(first) + count - 1 <= 0x7FFFFFFF) return true;
    return fail(error, std::to_string(count) + " codes from " + std::to_string(first) + " on pass 2147483647");
}

// As bytes, so that the copy is one memcpy.
inline void put(std::vector<uint8_t>* out, const char* s, size_t n) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(s);
    out->insert(out->end(), b, b + n);
}
inline void put(std::vector<uint8_t>* out, const std::string& s) { put(out, s.data(), s.size()); }

inline uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void put_le32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; i++) out->push_back(uint8_t(v >> (8 * i)));
}

// Each number below 100 as its two digits.
struct DecPairs {
    char v[100][2];
    constexpr DecPairs() : v() {
        for (int c = 0; c < 100; c++) v[c][0] = char('0' + c / 10), v[c][1] = char('0' + c % 10);
    }
};
inline constexpr DecPairs decpairs{};

// Appends n as decimal to p, returns the end.
inline char* put_dec(char* p, long n) {
    unsigned long u = (unsigned long)n;
    if (n < 0) *p++ = '-', u = 0ul - u;
    int digits = 1;
    for (unsigned long t = u; t >= 10; t /= 10) digits++;
    char* end = p + digits;
    // Two digits at a time from the end.
    for (; u >= 100; u /= 100) memcpy(end - 2, decpairs.v[u % 100], 2), end -= 2;
    if (u >= 10)
        memcpy(p, decpairs.v[u], 2);
    else
        *p = char('0' + u);
    return p + digits;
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

// 2 * bytes hex digits at p into bytes at out, through a table of digit
// pairs; false at a pair that is none (out is then partly written).
bool hex_digits(const char* p, size_t bytes, uint8_t* out);

}  // namespace formats
