// Bitmap-font files in and out of memory: one reader and one writer per
// format, over byte buffers, to and from a plain glyph-set record. The
// editor and the command-line converter both go through here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "libfonts.h"

namespace formats {

// pcf: read only
enum class Format { none, glyphset, bdf, psf1, psf2, hex, sheet, libfont, otb, ttf, woff2, c, gfx, lvgl, c_hangul, pcf };

// A value a file did not give.
constexpr int unset = INT32_MIN;

// A glyph's own box from its origin, y up (BDF BBX, PCF metrics).
struct Box {
    int w = 0, h = 0, x = 0, y = 0;
    bool known = false;
};

// A glyph's pixel bytes: its own, or its share of a store a reader filled
// for a whole font at once, so a large font costs one allocation and not
// one a glyph. A copy has bytes of its own; either kind is written in place.
class Bits {
  public:
    using value_type = uint8_t;
    using iterator = uint8_t*;
    using const_iterator = const uint8_t*;

    Bits() = default;
    Bits(std::initializer_list<uint8_t> v) { assign(v.begin(), v.end()); }
    // n bytes at p of a store that owner keeps alive.
    Bits(std::shared_ptr<void> owner, uint8_t* p, size_t n) : owner_(std::move(owner)), p_(p), n_(n) {}
    Bits(const Bits& o) { assign(o.begin(), o.end()); }
    Bits(Bits&& o) noexcept : owner_(std::move(o.owner_)), p_(o.p_), n_(o.n_) { o.p_ = nullptr, o.n_ = 0; }
    Bits& operator=(const Bits& o) {
        if (this != &o) assign(o.begin(), o.end());
        return *this;
    }
    Bits& operator=(Bits&& o) noexcept {
        if (this == &o) return *this;
        owner_ = std::move(o.owner_);
        p_ = o.p_, n_ = o.n_;
        o.p_ = nullptr, o.n_ = 0;
        return *this;
    }

    uint8_t* data() { return p_; }
    const uint8_t* data() const { return p_; }
    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    uint8_t* begin() { return p_; }
    uint8_t* end() { return p_ + n_; }
    const uint8_t* begin() const { return p_; }
    const uint8_t* end() const { return p_ + n_; }
    uint8_t& operator[](size_t i) { return p_[i]; }
    uint8_t operator[](size_t i) const { return p_[i]; }

    void assign(size_t n, uint8_t v) {
        if (n != n_) own(n);
        if (n) memset(p_, v, n);
    }
    template <class It>
    void assign(It first, It last) {
        size_t n = size_t(std::distance(first, last));
        if (n != n_) {
            Bits b;
            b.own(n);
            std::copy(first, last, b.p_);
            *this = std::move(b);
        } else {
            std::copy(first, last, p_);
        }
    }
    // Longer: the new bytes v; shorter: cut.
    void resize(size_t n, uint8_t v = 0) {
        if (n == n_) return;
        Bits b;
        b.own(n);
        if (std::min(n, n_)) memcpy(b.p_, p_, std::min(n, n_));
        if (n > n_) memset(b.p_ + n_, v, n - n_);
        *this = std::move(b);
    }

    friend bool operator==(const Bits& a, const Bits& b) {
        return a.n_ == b.n_ && (a.n_ == 0 || memcmp(a.p_, b.p_, a.n_) == 0);
    }

  private:
    void own(size_t n) {
#if __cpp_lib_shared_ptr_arrays >= 201707L
        // The bytes and their count in one allocation.
        std::shared_ptr<uint8_t[]> mine = std::make_shared<uint8_t[]>(n ? n : 1);
#else
        std::shared_ptr<uint8_t[]> mine(new uint8_t[n ? n : 1]);
#endif
        p_ = mine.get();
        n_ = n;
        owner_ = std::move(mine);
    }
    std::shared_ptr<void> owner_;
    uint8_t* p_ = nullptr;
    size_t n_ = 0;
};

// One glyph of the set. Its pixels are rows of stride() bytes, top row
// first, bit 7 of a byte its leftmost pixel, 1 ink; bits past the width are 0.
// Every glyph stands on the set's cell at one origin.
struct Glyph {
    Bits bits;
    int32_t code = -1;                    // in the set's charset; -1: none
    int32_t alt_code = -1;                // BDF ENCODING -1 N: a code outside the charset
    int advance = unset;                  // own advance (BDF DWIDTH, 0 for a mark; .hex width)
    int swidth = unset;                   // BDF SWIDTH as read
    Box box;                              // the box the file gave; written again while the ink fits it
    std::vector<std::u32string> unicode;  // PSF table entry: code points, then sequences
    std::string name;                     // BDF glyph name
};

constexpr int unknown_descent = -100000;

struct GlyphSet {
    int width = 0, height = 0;
    std::vector<Glyph> glyphs;
    std::string registry, encoding;  // charset of the codes (BDF CHARSET_*); "" none
    // What BDF keeps of a font; 0 or empty where the source did not say.
    std::string font_name;
    int descent = unknown_descent;  // rows of the cell below the baseline
    int xoff = 0;                   // the cell's left edge from the glyph origin
    int point = 0, xres = 0, yres = 0;
    std::vector<std::string> properties;  // BDF property lines, as read
    std::vector<std::string> comments;    // BDF COMMENT lines' text

    size_t stride() const { return size_t(width + 7) / 8; }
    size_t glyph_bytes() const { return stride() * size_t(height); }
    bool unicode_codes() const { return registry == "ISO10646"; }
};

inline bool ink(const GlyphSet& s, const Glyph& g, int x, int y) {
    return g.bits[size_t(y) * s.stride() + size_t(x) / 8] >> (7 - x % 8) & 1;
}
inline void set_ink(const GlyphSet& s, Glyph& g, int x, int y) {
    g.bits[size_t(y) * s.stride() + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
}
// A blank glyph of the set's size.
inline Glyph blank(const GlyphSet& s) {
    Glyph g;
    g.bits.assign(s.glyph_bytes(), 0);
    return g;
}

// What a reader may need besides the bytes.
struct ReadOptions {
    std::string name;           // the file's name: the library's font files are known by it
    int width = 0, height = 0;  // a foreign sheet's glyph size
    int columns = 16;           // a foreign sheet's columns
    int32_t first = -1;         // a foreign sheet's first code; -1: no codes
    int pixels = 0;             // OpenType: the strike, or the size outlines are drawn at; 0: the first strike
    // Set: a reader that can hands each glyph over as it reads it (its
    // number, the font as read so far, the glyph) and keeps none, so that a
    // file is checked or kept elsewhere without a second set; out's glyphs
    // then stay empty.
    // It may take what it likes of the glyph but its bits.
    const std::function<void(size_t, const GlyphSet&, Glyph&)>* each = nullptr;
};

// What a writer may need besides the set.
struct WriteOptions {
    std::string name;    // the target's name: picks the library font file, .gz
    int columns = 16;    // a sheet's columns
    int32_t first = -1;  // a sheet's, or an uncoded set's .hex, first code; -1: from the set
};

// Something the target cannot hold, worked out before writing.
struct Loss {
    enum Kind {
        glyphs_dropped,    // past the target's count
        glyphs_padded,     // blank glyphs added to fill a fixed count
        size_changed,      // glyphs cut or padded to the target's size
        codes_dropped,     // the target holds no codes
        uncoded_dropped,   // .hex: glyphs without a code left out
        codes_renumbered,  // a sheet holds a run of codes only
        unicode_dropped,   // the Unicode table: the target holds none
        sequences_dropped,  // PSF1: code points past U+FFFF, PSF2 UTF-8 only
        widths_changed,     // glyphs' own advances the target cannot hold
        names_dropped,      // glyph names
        font_dropped,       // the font's name, size, properties, comments and baseline
        codes_shared,       // .hex: a code a second glyph has too, left out
        console_bytes,      // past what the console loads: the file's bytes,
        console_glyphs,     // its glyphs,
        console_width       // its width
    } kind;
    long count;
    std::string text;  // one line, English
};

// The format of a file, by content (and, for the library's font files,
// which have no header, by name and size); none when no reader takes it.
// A gzip file is unpacked first.
Format detect(const uint8_t* data, size_t size, const std::string& name);

// Reads a file whose format is found by content. false with a one-line
// reason in *error for anything that is not a whole, sound file.
bool read_any(const uint8_t* data, size_t size, const ReadOptions& o, GlyphSet* out, std::string* error,
              Format* found = nullptr);
bool read_as(Format f, const uint8_t* data, size_t size, const ReadOptions& o, GlyphSet* out,
             std::string* error);

// What writing in to f would lose.
std::vector<Loss> losses(const GlyphSet& in, Format f, const WriteOptions& o);

// The file's bytes (gzip when o.name ends in .gz), read back with our own
// reader and compared glyph by glyph with what was meant to be written:
// false with a reason when they differ or the set cannot be written at all.
// The set is taken by value: move it in when it is no longer needed.
bool write(GlyphSet in, Format f, const WriteOptions& o, std::vector<uint8_t>* out, std::string* error,
           std::vector<Loss>* lost = nullptr);

// write() in two steps, so that a caller can put the bytes out while they
// are checked: encode() fits and writes, verify() reads back and compares.
struct Encoded {
    std::vector<uint8_t> bytes;  // the file
    std::vector<uint8_t> plain;  // a gzip file's content; empty otherwise
    GlyphSet meant;
    Format format = Format::none;
    std::string name;
    std::string report;  // a C font's sizes: bytes of bitmaps and of tables
};
bool encode(GlyphSet in, Format f, const WriteOptions& o, Encoded* out, std::string* error,
            std::vector<Loss>* lost = nullptr);
bool verify(const Encoded& e, std::string* error);

// For the formats whose files go out a piece at a time (BDF, not through
// gzip): encode() without the bytes, so that no buffer of the file's size
// is made; emit() then makes them and hands them to put a piece at a time,
// each piece read back through our own reader as it goes and each glyph
// compared as it comes. false with a reason when put fails (it says why in
// *error) or the bytes do not read back as meant.
bool in_pieces(Format f, const std::string& name);
bool prepare(GlyphSet in, Format f, const WriteOptions& o, Encoded* out, std::string* error,
             std::vector<Loss>* lost = nullptr);
using Put = std::function<bool(const uint8_t* d, size_t n, std::string* error)>;
bool emit(const Encoded& e, const Put& put, std::string* error);

// A BDF or .hex file read as its bytes come, so that a conversion keeps the
// set and a chunk, not the file. Its faults are those of reading it whole.
class PieceReader {
  public:
    PieceReader();
    ~PieceReader();
    // The file's first bytes (a few hundred, or all of it) and its size (0
    // when not known): false when the file is of neither format.
    bool begin(const uint8_t* head, size_t n, size_t size);
    bool add(const uint8_t* d, size_t n, std::string* error);  // false at a fault
    bool finish(GlyphSet* out, std::string* error);

  private:
    struct State;
    std::unique_ptr<State> s_;
};

// The format a file name asks for by its extension (.bdf, .psf, .psf.gz,
// .hex, .png, .otb, .ttf, .woff2, a library font file's name); none for any other.
Format format_for_name(const std::string& name);
// --to names: glyphset bdf psf1 psf2 (also psf) hex png fnt otb ttf woff2 c gfx lvgl c-hangul.
Format format_from_word(const std::string& word);
const char* format_word(Format f);

// The library's five font files.
using LibFont = libfonts::File;
const LibFont* libfont_for_name(const std::string& name);  // by the name's last part, any case

// The single formats, also used by the tests and fuzzers (no detection,
// no gzip).
bool read_glyphset(const uint8_t* d, size_t n, GlyphSet* out, std::string* error);
bool read_bdf(const uint8_t* d, size_t n, GlyphSet* out, std::string* error);
bool read_psf(const uint8_t* d, size_t n, GlyphSet* out, std::string* error);  // PSF1 or PSF2
bool read_hex(const uint8_t* d, size_t n, GlyphSet* out, std::string* error);
bool read_sheet(const uint8_t* d, size_t n, const ReadOptions& o, GlyphSet* out, std::string* error);
bool read_libfont(const LibFont& kind, const uint8_t* d, size_t n, GlyphSet* out, std::string* error);
bool read_pcf(const uint8_t* d, size_t n, GlyphSet* out, std::string* error);
// Any OpenType file (OTB, TTF, OTF, WOFF2): through FreeType where the build
// has it, else its bitmap strike through our own reader.
bool read_opentype(const uint8_t* d, size_t n, const ReadOptions& o, GlyphSet* out, std::string* error);
// An OpenType file's outlines without a strike of o.pixels: it needs a size to be read at.
bool needs_size(const uint8_t* d, size_t n, const ReadOptions& o);
// How OTB and TTF files are read back after writing; whether f's files are
// read back by our own reader where desktops use FreeType.
const char* readback_by();
bool own_readback(Format f);
// Our own C fonts, in any of their layouts.
bool read_csource(const uint8_t* d, size_t n, GlyphSet* out, std::string* error);

// The glyph-set file's rule: its first record gives a size of 1..300 x
// 1..300 and every whole record's header matches it. The count of whole
// records, or 0 when the file is not one.
size_t glyphset_records(const uint8_t* d, size_t n, int* width, int* height);
// A record's header (its first 8 bytes) as one of a width x height file's:
// that size, a bit phase of 0..7 and the bytes a row that phase needs.
bool glyphset_header(const uint8_t* rec, int width, int height);
size_t glyphset_record_size(int width, int height);

// A glyph-set file read as its bytes come, each record checked and put
// straight into the set's pixels: the memory a load takes is the set's and
// what the caller reads in at a time. Its faults are read_glyphset's.
class GlyphsetRecords {
  public:
    GlyphsetRecords();
    ~GlyphsetRecords();
    // The file's first bytes (8 at the least) and its size: false when they
    // cannot start a glyph-set file.
    bool begin(const uint8_t* head, size_t n, uint64_t size);
    // The next bytes of the file: false at a record that is none (the file
    // is then no glyph-set file).
    bool add(const uint8_t* d, size_t n);
    bool finish(GlyphSet* out, std::string* error);

  private:
    struct State;
    std::unique_ptr<State> s_;
};

// Every code of s in Unicode (-1 where its charset has none); false for a
// charset we cannot convert.
bool unicode_codes(const GlyphSet& s, std::vector<int32_t>* out);

bool gunzip(const uint8_t* d, size_t n, std::vector<uint8_t>* out, std::string* error);
bool gzip(const std::vector<uint8_t>& in, std::vector<uint8_t>* out);
bool is_gzip(const uint8_t* d, size_t n);

}  // namespace formats
