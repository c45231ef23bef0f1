// BDF 2.1 (and 2.2 read): text, one keyword a line. Every glyph is placed
// on the font's bounding-box cell by its own BBX offsets.
#include <algorithm>
#include <bit>
#include <cstdlib>

#include "internal.h"

namespace formats {

namespace {

// The first newline in [p, end), or end. Lines are short: eight bytes at a
// time beats memchr's set-up.
const char* line_end(const char* p, const char* end) {
    if constexpr (std::endian::native == std::endian::little)
        for (; end - p >= 8; p += 8) {
            uint64_t w;
            memcpy(&w, p, 8);
            uint64_t x = w ^ 0x0A0A0A0A0A0A0A0Aull;
            uint64_t t = (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
            if (t) return p + (std::countr_zero(t) >> 3);
        }
    while (p < end && *p != '\n') p++;
    return p;
}

struct Lines {
    const char* p;
    const char* end;
    long number = 0;
    bool last = true;      // end is the file's end; else more bytes follow
    bool starved = false;  // a line went past what has come so far
    // The next line without its end; false at the end of the buffer, or
    // (starved) before a line whose end has not come yet.
    bool next(const char** b, const char** e) {
        if (p >= end) return starved = !last, false;
        const char* stop = line_end(p, end);
        if (stop == end && !last) {
            starved = true;
            return false;
        }
        *b = p;
        *e = stop > p && stop[-1] == '\r' ? stop - 1 : stop;
        p = stop < end ? stop + 1 : end;
        number++;
        return true;
    }
};

bool space(char c) { return c == ' ' || c == '\t'; }

// Does the line start with the keyword (followed by a blank or its end)?
// Then *rest is what follows the blanks after it.
// The keyword's length is known where it is written, so the comparison
// stays inline: a BDF font has a million lines.
template <size_t N>
bool keyword(const char* b, const char* e, const char (&k)[N], const char** rest) {
    constexpr size_t n = N - 1;
    if (size_t(e - b) < n || *b != *k || memcmp(b, k, n) != 0 || (b + n < e && !space(b[n]))) return false;
    b += n;
    while (b < e && space(*b)) b++;
    *rest = b;
    return true;
}

// Up to max whole numbers from [b, e), each at most `most` in size; the
// count read, -1 on a bad one.
int numbers(const char* b, const char* e, long* v, int max, long most = 999999999) {
    int k = 0;
    while (b < e && k < max) {
        while (b < e && space(*b)) b++;
        if (b == e) break;
        bool neg = *b == '-';
        if (*b == '-' || *b == '+') b++;
        unsigned d;
        if (b == e || (d = unsigned(*b - '0')) > 9) return -1;
        long x = 0;
        do {
            x = x * 10 + long(d);
            if (x > most) return -1;
        } while (++b < e && (d = unsigned(*b - '0')) <= 9);
        if (b < e && !space(*b)) return -1;
        v[k++] = neg ? -x : x;
    }
    return k;
}

// A property's value: a string in double quotes ("" for a quote) or a word.
std::string value(const char* b, const char* e) {
    if (b < e && *b == '"') {
        std::string s;
        for (b++; b < e; b++) {
            if (*b == '"') {
                if (b + 1 < e && b[1] == '"') {
                    s += '"';
                    b++;
                } else
                    break;
            } else
                s += *b;
        }
        return s;
    }
    while (e > b && space(e[-1])) e--;
    return std::string(b, e);
}

std::string quoted(const std::string& s) {
    std::string q = "\"";
    for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

std::string where(const Lines& l, const char* what) {
    return "BDF line " + std::to_string(l.number) + ": " + what;
}

}  // namespace

void place_row(const GlyphSet& s, uint8_t* bits, int y, const uint8_t* src, size_t bytes, long x0) {
    long stride = long(s.stride());
    uint8_t* dst = bits + size_t(y) * size_t(stride);
    if (x0 >= 0) {
        long at = x0 / 8;
        int shift = int(x0 % 8);
        long n = std::min(long(bytes), stride - at);
        if (shift == 0)
            for (long k = 0; k < n; k++) dst[at + k] |= src[k];
        else
            for (long k = 0; k < n; k++) {
                dst[at + k] |= uint8_t(src[k] >> shift);
                if (at + k + 1 < stride) dst[at + k + 1] |= uint8_t(src[k] << (8 - shift));
            }
    } else {
        for (long c = 0; c < long(bytes) * 8; c++)
            if (src[c / 8] >> (7 - c % 8) & 1 && x0 + c >= 0 && x0 + c < s.width)
                dst[size_t(x0 + c) / 8] |= uint8_t(0x80 >> ((x0 + c) % 8));
    }
    if (s.width % 8) dst[stride - 1] &= uint8_t(0xFF << (8 - s.width % 8));
}

namespace {

// What the lines before the glyphs say of the cell every glyph is placed on.
struct Cell {
    GlyphSet dims;  // width, height only
    long fbb[4] = {0, 0, 0, 0};
    bool known = false;
    size_t chars;  // what CHARS says: room is made for them at once
};

// The font's lines up to its first glyph, into s and c: l is left on the
// STARTCHAR line, or past ENDFONT (*ended) or at the end.
bool read_head(Lines& l, GlyphSet* s, Cell* c, bool* ended, std::string* error) {
    const char *b, *e, *rest;
    // The first line that is not a comment starts the font.
    for (;;) {
        if (!l.next(&b, &e)) return fail(error, "not a BDF file");
        if (keyword(b, e, "COMMENT", &rest))
            s->comments.emplace_back(rest, e);
        else if (b != e)
            break;
    }
    if (!keyword(b, e, "STARTFONT", &rest)) return fail(error, "not a BDF file");
    long* fbb = c->fbb;
    c->chars = 0;
    for (;;) {
        const char* line = l.p;
        long number = l.number;
        if (!l.next(&b, &e)) return true;
        long v[4];
        if (keyword(b, e, "FONT", &rest)) {
            s->font_name = value(rest, e);
        } else if (keyword(b, e, "SIZE", &rest)) {
            if (numbers(rest, e, v, 3) != 3) return fail(error, where(l, "bad SIZE"));
            s->point = int(v[0]), s->xres = int(v[1]), s->yres = int(v[2]);
        } else if (keyword(b, e, "FONTBOUNDINGBOX", &rest)) {
            if (numbers(rest, e, fbb, 4) != 4) return fail(error, where(l, "bad FONTBOUNDINGBOX"));
            if (fbb[0] < 1 || fbb[1] < 1 || fbb[0] > max_side || fbb[1] > max_side)
                return fail(error, where(l, "the font's cell is empty or too large"));
            c->known = true;
        } else if (keyword(b, e, "STARTPROPERTIES", &rest)) {
            for (;;) {
                if (!l.next(&b, &e)) return fail(error, "BDF file ends inside its properties");
                if (keyword(b, e, "ENDPROPERTIES", &rest)) break;
                if (keyword(b, e, "COMMENT", &rest)) {
                    s->comments.emplace_back(rest, e);
                    continue;
                }
                if (keyword(b, e, "CHARSET_REGISTRY", &rest))
                    s->registry = value(rest, e);
                else if (keyword(b, e, "CHARSET_ENCODING", &rest))
                    s->encoding = value(rest, e);
                if (b < e) s->properties.emplace_back(b, e);
            }
        } else if (keyword(b, e, "COMMENT", &rest)) {
            s->comments.emplace_back(rest, e);
        } else if (keyword(b, e, "CHARS", &rest)) {
            if (numbers(rest, e, v, 1) == 1 && v[0] > 0) c->chars = size_t(v[0]);
        } else if (keyword(b, e, "STARTCHAR", &rest)) {
            if (!c->known) return fail(error, where(l, "a glyph before FONTBOUNDINGBOX"));
            l.p = line;
            l.number = number;
            return true;
        } else if (keyword(b, e, "ENDFONT", &rest)) {
            *ended = true;
            return true;
        }
    }
}

// Each pair of digits as its byte (the first digit's character in the low
// byte of the index), bit 8 up set for a pair that is not two digits: a
// bitmap line is a look-up a byte. Made at compile time, so a small file
// touches only the few pages of it that digits reach.
struct HexPairs16 {
    uint16_t v[65536];
    constexpr HexPairs16() : v() {
        for (unsigned i = 0; i < 65536; i++) {
            int hi = hextable.v[i & 0xFF], lo = hextable.v[i >> 8];
            v[i] = hi < 0 || lo < 0 ? uint16_t(0xFF00) : uint16_t(hi << 4 | lo);
        }
    }
};
constexpr HexPairs16 hexpairs16{};
// The index of two digits at p in that table.
inline uint16_t digit_pair(const char* p) {
    uint16_t two;
    memcpy(&two, p, 2);
    if constexpr (std::endian::native == std::endian::big) two = __builtin_bswap16(two);
    return two;
}

// A bitmap line's first `bytes` bytes of digits, the first at the top of
// the low 8 * bytes bits (bytes at most 8); false at one that is none.
inline bool hex_word(const uint16_t* pairs, const char* b, size_t bytes, uint64_t* w) {
    uint64_t v = 0;
    uint32_t bad = 0;
#pragma GCC unroll 8
    for (size_t k = 0; k < bytes; k++, b += 2) {
        uint32_t x = pairs[digit_pair(b)];
        bad |= x;
        v = v << 8 | x;
    }
    *w = v;
    return bad < 0x100;
}

// The same into bytes, for a line of any length.
bool hex_row(const uint16_t* pairs, const char* b, size_t bytes, uint8_t* row) {
    uint32_t bad = 0;
    for (size_t k = 0; k < bytes; k++, b += 2) {
        uint32_t x = pairs[digit_pair(b)];
        bad |= x;
        row[k] = uint8_t(x);
    }
    return bad < 0x100;
}

// Where a glyph's word rows go: rows of the cell, the digits' value
// shifted left, then right, onto their columns, mask keeping the box in the
// cell. Rows are put whole a word at a time, top down, the zeros past a row
// going over rows still to come: 8 bytes to spare past the cell.
struct WordRows {
    const uint16_t* pairs;
    uint8_t* cell;
    size_t stride, height;
    int left, right;
    uint64_t mask;
    void put(size_t y, uint64_t w) const {
        if (y >= height) return;  // above the cell too
        w = (w << left >> right) & mask;
        if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
        memcpy(cell + y * stride, &w, 8);
    }
};

// Bitmap lines of exactly 2 x B digits and a newline, from p on, for rows
// y, y + 1, ... up to `rows` of them: how many were, -1 - that many at a
// bad digit.
template <size_t B>
long exact_rows(const char* p, const char* end, long rows, size_t y, const WordRows& to) {
    // In registers: the cell's bytes could be any of them to the compiler.
    const WordRows out = to;
    const uint16_t* pairs = out.pairs;
    rows = std::min(rows, long((end - p) / long(2 * B + 1)));
    long r = 0;
    for (; r < rows && p[2 * B] == '\n'; r++, p += 2 * B + 1) {
        uint64_t w;
        if (!hex_word(pairs, p, B, &w)) return -1 - r;
        out.put(y + size_t(r), w);
    }
    return r;
}
using ExactRows = long (*)(const char*, const char*, long, size_t, const WordRows&);
constexpr ExactRows exact_rows_of[9] = {nullptr,        exact_rows<1>, exact_rows<2>, exact_rows<3>, exact_rows<4>,
                                        exact_rows<5>, exact_rows<6>, exact_rows<7>, exact_rows<8>};

// A literal at p: past it, or null.
template <size_t N>
const char* lit(const char* p, const char (&t)[N]) {
    return p != nullptr && memcmp(p, t, N - 1) == 0 ? p + N - 1 : nullptr;
}

// A number of at most 9 digits (10 for a code, up to most) and the
// character after it, at p: past them, or null. p in a register, not
// stored back a character at a time.
const char* num(const char* p, long* v, char after, int64_t most = 999999999) {
    if (p == nullptr) return nullptr;
    bool neg = *p == '-';
    p += neg;
    unsigned d = unsigned(*p - '0');
    if (d > 9) return nullptr;
    int64_t x = d;
    for (int n = 1; (d = unsigned(*++p - '0')) <= 9; n++) {
        if (n == 10) return nullptr;
        x = x * 10 + d;
    }
    if (x > most || *p != after) return nullptr;
    *v = long(neg ? -x : x);
    return p + 1;
}

// The lines a glyph has after STARTCHAR in almost every font, read at once:
// ENCODING, SWIDTH (or none), DWIDTH, BBX, BITMAP, each with single blanks
// and a plain newline. false, with nothing read, for anything else.
bool usual_lines(Lines& l, Glyph* g, long* bbx) {
    // The most those lines take: so much room, and no end to look out for.
    constexpr long most_bytes = 9 + 12 + 7 + 24 + 7 + 24 + 4 + 48 + 7;
    const char* p = l.p;
    if (l.end - p < most_bytes) return false;
    long code = 0, sw[2] = {0, 0}, dw[2] = {0, 0}, box[4] = {0, 0, 0, 0};
    p = num(lit(p, "ENCODING "), &code, '\n', 0x7FFFFFFF);
    if (p == nullptr || code < -1) return false;
    const char* q = lit(p, "SWIDTH ");
    bool swidth = q != nullptr;
    if (swidth) p = num(num(q, &sw[0], ' '), &sw[1], '\n');
    p = num(num(lit(p, "DWIDTH "), &dw[0], ' '), &dw[1], '\n');
    p = num(num(num(num(lit(p, "BBX "), &box[0], ' '), &box[1], ' '), &box[2], ' '), &box[3], '\n');
    p = lit(p, "BITMAP\n");
    if (p == nullptr || box[0] < 0 || box[1] < 0 || box[0] > max_side || box[1] > max_side) return false;
    g->code = int32_t(code);
    if (swidth) g->swidth = int(sw[0]);
    g->advance = int(std::clamp(dw[0], -long(max_side), long(max_side)));
    memcpy(bbx, box, sizeof box);
    l.p = p;
    l.number += 4 + swidth;
    return true;
}

// After STARTCHAR (rest is its name): one glyph, up to its ENDCHAR, its
// pixels into bits (the cell's, all 0).
bool read_glyph(Lines& l, const char* rest, const char* e, const Cell& c, uint8_t* bits, Glyph* g,
                std::string* error) {
    const char* b;
    const GlyphSet& s = c.dims;
    const long* fbb = c.fbb;
    long v[4];
    // A name is the rest of the line, quotes and all.
    const char* end = e;
    while (end > rest && space(end[-1])) end--;
    g->name.assign(rest, end);
    long bbx[4] = {0, 0, 0, 0};
    // The usual lines at once; any other glyph line by line.
    bool usual = usual_lines(l, g, bbx), have_bbx = usual;
    while (!usual) {
        if (!l.next(&b, &e)) return fail(error, "BDF file ends inside a glyph");
        // Each keyword is looked for only among those of its first letter.
        char first = b < e ? *b : 0;
        if (first != 'E' && first != 'S' && first != 'D' && first != 'B') continue;
        if (keyword(b, e, "ENCODING", &rest)) {
            // A code is any 32-bit number, as the set holds it.
            int k = numbers(rest, e, v, 2, 0x7FFFFFFF);
            if (k < 1 || v[0] < -1) return fail(error, where(l, "bad ENCODING"));
            g->code = int32_t(v[0]);
            if (v[0] == -1 && k == 2 && v[1] >= 0) g->alt_code = int32_t(v[1]);
        } else if (keyword(b, e, "SWIDTH", &rest)) {
            if (numbers(rest, e, v, 2) < 1) return fail(error, where(l, "bad SWIDTH"));
            g->swidth = int(v[0]);
        } else if (keyword(b, e, "DWIDTH", &rest)) {
            if (numbers(rest, e, v, 2) < 1) return fail(error, where(l, "bad DWIDTH"));
            g->advance = int(std::clamp(v[0], -long(max_side), long(max_side)));
        } else if (keyword(b, e, "BBX", &rest)) {
            if (numbers(rest, e, bbx, 4) != 4 || bbx[0] < 0 || bbx[1] < 0 || bbx[0] > max_side ||
                bbx[1] > max_side)
                return fail(error, where(l, "bad BBX"));
            have_bbx = true;
        } else if (keyword(b, e, "BITMAP", &rest)) {
            break;
        } else if (keyword(b, e, "ENDCHAR", &rest)) {
            return fail(error, where(l, "a glyph without BITMAP"));
        }
    }
    if (!have_bbx) return fail(error, where(l, "a glyph without BBX"));
    g->box = Box{int(bbx[0]), int(bbx[1]), int(std::clamp(bbx[2], -100000L, 100000L)),
                 int(std::clamp(bbx[3], -100000L, 100000L)), true};
    size_t bytes = size_t(bbx[0] + 7) / 8;
    uint8_t row[max_side / 8 + 1];
    uint8_t last = uint8_t(0xFF << ((8 - bbx[0] % 8) % 8));
    // Cell column of the bitmap's column 0, cell row of its top row.
    long col0 = bbx[2] - fbb[2];
    long row0 = (fbb[3] + fbb[1] - 1) - (bbx[3] + bbx[1] - 1);
    bool words = bytes >= 1 && bytes <= 8 && s.stride() <= 8;
    const uint16_t* pairs = hexpairs16.v;
    long sh = 64 - 8 * long(bytes) - col0;
    uint64_t mask = moved(top_bits(bbx[0]), col0) & top_bits(s.width);
    if (sh >= 64 || sh <= -64) sh = 0, mask = 0;
    alignas(8) uint8_t cell[8 * max_side + 8];
    WordRows out{pairs, cell, s.stride(), size_t(s.height), int(std::max(sh, 0L)), int(std::max(-sh, 0L)), mask};
    long r = 0;
    if (words) {
        memset(cell, 0, out.stride * out.height);
        // The usual lines at once, then any other line by line.
        r = exact_rows_of[bytes](l.p, l.end, bbx[1], size_t(row0), out);
        long done = r < 0 ? -1 - r : r;
        l.p += long(2 * bytes + 1) * done;
        l.number += done;
        if (r < 0) {
            l.number++;
            return fail(error, where(l, "bad bitmap digit"));
        }
    }
    for (; r < bbx[1]; r++) {
        size_t y = size_t(row0 + r);  // past the cell when above it too
        if (size_t(l.end - l.p) > 2 * bytes && l.p[2 * bytes] == '\n') {
            b = l.p;
            l.p += 2 * bytes + 1;
            l.number++;
        } else {
            if (!l.next(&b, &e)) return fail(error, "BDF file ends inside a bitmap");
            while (e > b && space(e[-1])) e--;
            if (size_t(e - b) < 2 * bytes) return fail(error, where(l, "bitmap line too short"));
        }
        if (words) {
            uint64_t w;
            if (!hex_word(pairs, b, bytes, &w)) return fail(error, where(l, "bad bitmap digit"));
            out.put(y, w);
            continue;
        }
        if (!hex_row(pairs, b, bytes, row)) return fail(error, where(l, "bad bitmap digit"));
        if (y >= out.height) continue;
        if (bytes) row[bytes - 1] &= last;
        place_row(s, bits, int(y), row, bytes, col0);
    }
    if (words) memcpy(bits, cell, out.stride * out.height);
    if (!l.next(&b, &e) || !keyword(b, e, "ENDCHAR", &rest)) return fail(error, where(l, "ENDCHAR missing"));
    return true;
}

}  // namespace

bool hex_digits(const char* p, size_t bytes, uint8_t* out) { return hex_row(hexpairs16.v, p, bytes, out); }

// The reading of one file, as much of it at a time as has come: its lines
// before the glyphs (read again from their start until they are all in),
// then glyph after glyph.
class BdfReader {
  public:
    // each: glyphs handed over one by one, none kept; size: the file's,
    // 0 when it is not known.
    BdfReader(const Each* each, size_t size) : each_(each), size_(size), store_(0) {}
    // What [p, end) holds (the rest of the file when last): where to go on
    // from once more bytes are after it, or null at a fault.
    const char* take(const char* p, const char* end, bool last, std::string* error);
    size_t expected() const { return expected_; }
    // The font after its last bytes were taken (each: without its glyphs).
    bool finish(GlyphSet* out, std::string* error);

  private:
    void start_glyphs(const Lines& l);
    bool few_enough(const Lines& l, std::string* error);
    const char* glyphs(Lines& l, std::string* error);

    enum { head, body, done } stage_ = head;
    const Each* each_;
    size_t size_, count_ = 0, most_ = 0, expected_ = 0;
    bool whole_ = false;  // a large cell: read only once all of it is in
    long number_ = 0;
    GlyphSet s_;
    Cell c_;
    Glyph one_;
    PixelStore store_;
};

const char* BdfReader::take(const char* p, const char* end, bool last, std::string* error) {
    Lines l{p, end, number_, last};
    if (stage_ == head) {
        GlyphSet s;
        Cell c;
        bool ended = false;
        bool ok = read_head(l, &s, &c, &ended, error);
        if (l.starved) return p;
        if (!ok) return nullptr;
        s_ = std::move(s);
        c_ = c;
        number_ = l.number;
        stage_ = ended || !c_.known ? done : body;
        if (stage_ == done) return end;
        start_glyphs(l);
    }
    if (stage_ == done) return end;
    if (whole_) {
        if (!last) return l.p;
        if (!few_enough(l, error)) return nullptr;
        whole_ = false;
    }
    return glyphs(l, error);
}

// A glyph takes 32 bytes at the least, so only a file of so many bytes on
// so large a cell can hold more glyphs than a set: they are counted before
// any is read.
bool BdfReader::few_enough(const Lines& l, std::string* error) {
    size_t glyphs = 1;
    for (const char* p = l.p; glyphs <= most_;) {
        p = static_cast<const char*>(memmem(p + 1, size_t(l.end - p - 1), "\nSTARTCHAR", 10));
        if (!p) break;
        glyphs += p + 10 == l.end || space(p[10]) || p[10] == '\n' || p[10] == '\r';
    }
    return glyphs <= most_ || too_large(error, "BDF font");
}

void BdfReader::start_glyphs(const Lines& l) {
    s_.width = c_.dims.width = int(c_.fbb[0]);
    s_.height = c_.dims.height = int(c_.fbb[1]);
    s_.xoff = int(c_.fbb[2]);
    s_.descent = int(-c_.fbb[3]);
    size_t gb = c_.dims.glyph_bytes();
    most_ = most_glyphs(gb);
    store_ = PixelStore(gb);
    // A small file of many glyphs on a large cell is refused before any is
    // read, so such a file is read once all of it is in.
    size_t rest = l.last ? size_t(l.end - l.p) : size_ ? size_ : SIZE_MAX;
    whole_ = rest / 32 >= most_;
    expected_ = std::min({c_.chars, rest / 32 + 1, most_});
    if (each_) {
        one_ = blank(c_.dims);
    } else {
        s_.glyphs.reserve(expected_);
        store_.reserve(expected_);
    }
}

// Every STARTCHAR from l on, up to ENDFONT; other lines between glyphs are
// passed over. Kept glyphs' pixels share one allocation; with each, every
// glyph goes to it in turn instead, in one glyph's room.
const char* BdfReader::glyphs(Lines& l, std::string* error) {
    const char *b, *e, *rest;
    for (;;) {
        const char* at = l.p;
        long number = l.number;
        if (!l.next(&b, &e)) break;
        if (keyword(b, e, "STARTCHAR", &rest)) {
            if (count_ >= most_) return too_large(error, "BDF font"), nullptr;
            bool ok;
            if (each_) {
                // The glyph handed over last, made new but for its room.
                if (one_.bits.size() != c_.dims.glyph_bytes()) one_.bits = blank(c_.dims).bits;
                memset(one_.bits.data(), 0, one_.bits.size());
                one_.code = one_.alt_code = -1;
                one_.advance = one_.swidth = unset;
                one_.box = Box();
                one_.unicode.clear();
                ok = read_glyph(l, rest, e, c_, one_.bits.data(), &one_, error);
                if (ok) (*each_)(count_, s_, one_);
            } else {
                s_.glyphs.emplace_back();
                ok = read_glyph(l, rest, e, c_, store_.add(), &s_.glyphs.back(), error);
            }
            if (!ok && l.starved) {
                // Again from its STARTCHAR once the rest of it is in.
                if (!each_) s_.glyphs.pop_back(), store_.drop();
                l.p = at;
                l.number = number;
                break;
            }
            if (!ok) return nullptr;
            ++count_;
        } else if (keyword(b, e, "ENDFONT", &rest)) {
            stage_ = done;
            return l.end;
        }
    }
    number_ = l.number;
    return l.p;
}

bool BdfReader::finish(GlyphSet* out, std::string* error) {
    if (stage_ != done) return fail(error, stage_ == head ? "not a BDF file" : "BDF file ends without ENDFONT");
    if (!c_.known) return fail(error, "BDF file without FONTBOUNDINGBOX");
    if (count_ == 0) return fail(error, "BDF file without glyphs");
    store_.hand_out(&s_);
    *out = std::move(s_);
    return true;
}

BdfStream::BdfStream(const Each* each, size_t size) : reader_(new BdfReader(each, size)) {}
BdfStream::~BdfStream() = default;

bool BdfStream::add(const uint8_t* d, size_t n, std::string* error) {
    const char* c = reinterpret_cast<const char*>(d);
    const char* end = c + n;
    // A glyph cut short where the bytes end leaves a reason that is none.
    std::string why;
    // What the last bytes left cut short is made whole with as few of these
    // as it takes; the rest are read where they are, not copied.
    for (size_t want = 4096; !carry_.empty() && c < end; want *= 2) {
        size_t had = carry_.size(), k = std::min(want, size_t(end - c));
        carry_.insert(carry_.end(), c, c + k);
        const char* from = reader_->take(carry_.data(), carry_.data() + carry_.size(), false, &why);
        if (!from) return fail(error, why);
        size_t used = size_t(from - carry_.data());
        if (used >= had) {
            c += used - had;
            carry_.clear();
        } else {
            carry_.erase(carry_.begin(), carry_.begin() + long(used));
            c += k;
        }
    }
    if (!carry_.empty() || c == end) return true;
    const char* from = reader_->take(c, end, false, &why);
    if (!from) return fail(error, why);
    carry_.assign(from, end);
    return true;
}

size_t BdfStream::expected() const { return reader_->expected(); }

bool BdfStream::finish(GlyphSet* out, std::string* error) {
    static const char none = 0;  // a place to point at when nothing is left
    const char* p = carry_.empty() ? &none : carry_.data();
    return reader_->take(p, p + carry_.size(), true, error) && reader_->finish(out, error);
}

namespace {

bool read_bdf_each(const uint8_t* d, size_t n, const Each* each, GlyphSet* out, std::string* error) {
    const char* p = reinterpret_cast<const char*>(d);
    BdfReader r(each, n);
    return r.take(p, p + n, true, error) && r.finish(out, error);
}

}  // namespace

bool read_bdf(const uint8_t* d, size_t n, GlyphSet* out, std::string* error) {
    return read_bdf_each(d, n, nullptr, out, error);
}

namespace {

// Eight pixels of a cell row from column x on (0 outside the row).
uint8_t take8(const uint8_t* row, long stride, long x) {
    if (x >= 0 && x % 8 == 0) return x / 8 < stride ? row[x / 8] : 0;
    if (x >= 0) {
        long i = x / 8;
        int sh = int(x % 8);
        uint8_t hi = i < stride ? uint8_t(row[i] << sh) : 0;
        uint8_t lo = i + 1 < stride ? uint8_t(row[i + 1] >> (8 - sh)) : 0;
        return uint8_t(hi | lo);
    }
    uint8_t v = 0;
    for (int k = 0; k < 8; k++) {
        long c = x + k;
        if (c >= 0 && c / 8 < stride && row[c / 8] >> (7 - c % 8) & 1) v |= uint8_t(0x80 >> k);
    }
    return v;
}

char* put_lit(char* p, const char* t) {
    size_t m = strlen(t);
    memcpy(p, t, m);
    return p + m;
}

}  // namespace

namespace {

// The property lines of a font: as read, the charset as the set says it
// (none when it has none), the ascent and descent of the cell where the
// source gave none.
std::vector<std::string> bdf_properties(const GlyphSet& s) {
    std::vector<std::string> out;
    const char* rest;
    bool reg = false, enc = false, ascent = false, descent = false;
    for (const std::string& p : s.properties) {
        const char *b = p.data(), *e = b + p.size();
        if (keyword(b, e, "CHARSET_REGISTRY", &rest)) {
            if (!s.registry.empty()) out.push_back("CHARSET_REGISTRY " + quoted(s.registry));
            reg = true;
            continue;
        }
        if (keyword(b, e, "CHARSET_ENCODING", &rest)) {
            if (!s.registry.empty()) out.push_back("CHARSET_ENCODING " + quoted(s.encoding));
            enc = true;
            continue;
        }
        ascent |= keyword(b, e, "FONT_ASCENT", &rest);
        descent |= keyword(b, e, "FONT_DESCENT", &rest);
        out.push_back(p);
    }
    if (!reg && !s.registry.empty()) out.push_back("CHARSET_REGISTRY " + quoted(s.registry));
    if (!enc && !s.registry.empty()) out.push_back("CHARSET_ENCODING " + quoted(s.encoding));
    if (!ascent) out.push_back("FONT_ASCENT " + std::to_string(std::max(0, s.height - s.descent)));
    if (!descent) out.push_back("FONT_DESCENT " + std::to_string(std::max(0, s.descent)));
    return out;
}

// The lines before the glyphs.
std::string bdf_head(const GlyphSet& s) {
    std::string name = s.font_name;
    if (name.empty())
        name = "-glyphed-Set-Medium-R-Normal--" + std::to_string(s.height) + "-" +
               std::to_string(s.point * 10) + "-" + std::to_string(s.xres) + "-" + std::to_string(s.yres) +
               "-C-" + std::to_string(s.width * 10) + "-" + s.registry + "-" + s.encoding;
    std::string head = "STARTFONT 2.1\n";
    for (const std::string& c : s.comments) head += (c.empty() ? "COMMENT" : "COMMENT " + c) + "\n";
    head += "FONT " + name + "\nSIZE " + std::to_string(s.point) + " " + std::to_string(s.xres) + " " +
            std::to_string(s.yres) + "\nFONTBOUNDINGBOX " + std::to_string(s.width) + " " +
            std::to_string(s.height) + " " + std::to_string(s.xoff) + " " + std::to_string(-s.descent) + "\n";
    std::vector<std::string> props = bdf_properties(s);
    head += "STARTPROPERTIES " + std::to_string(props.size()) + "\n";
    for (const std::string& p : props) head += p + "\n";
    return head + "ENDPROPERTIES\nCHARS " + std::to_string(s.glyphs.size()) + "\n";
}

// The most bytes a glyph's lines take: its name, its bitmap, the rest.
size_t glyph_room(const Glyph& g) {
    return 160 + g.name.size() + size_t(g.box.h) * (size_t(g.box.w + 7) / 8 * 2 + 1);
}

// A bitmap row on top of w as its bytes' digits and a newline, at p; the
// end. Most rows are one or two bytes.
char* put_row(char* p, uint64_t w, long bytes) {
    switch (bytes) {
    case 1:
        memcpy(p, hexpairs.v[w >> 56], 2);
        p[2] = '\n';
        return p + 3;
    case 2:
        memcpy(p, hexpairs.v[w >> 56], 2);
        memcpy(p + 2, hexpairs.v[uint8_t(w >> 48)], 2);
        p[4] = '\n';
        return p + 5;
    default:
        for (long k = 0; k < bytes; k++, p += 2, w <<= 8) memcpy(p, hexpairs.v[w >> 56], 2);
        *p = '\n';
        return p + 1;
    }
}

// A box's rows of `bytes` bytes from cell row y on, each cell row of N
// bytes as one word moved by left, then right, and cut by mask.
template <size_t N>
char* put_rows(char* p, const uint8_t* bits, long y, long rows, long height, long bytes, int left, int right,
               uint64_t mask) {
    for (long r = 0; r < rows; r++, y++) {
        uint64_t w = y >= 0 && y < height ? (row_word(bits + y * long(N), N) << left >> right) & mask : 0;
        p = put_row(p, w, bytes);
    }
    return p;
}
using PutRows = char* (*)(char*, const uint8_t*, long, long, long, long, int, int, uint64_t);
constexpr PutRows put_rows_of[9] = {nullptr,     put_rows<1>, put_rows<2>, put_rows<3>, put_rows<4>,
                                    put_rows<5>, put_rows<6>, put_rows<7>, put_rows<8>};

// A glyph's lines at p; the end.
char* put_glyph(char* p, const GlyphSet& s, const Glyph& g) {
    long stride = long(s.stride());
    int top = s.height - s.descent;  // the cell's top edge above the baseline
    p = put_lit(p, "STARTCHAR ");
    memcpy(p, g.name.data(), g.name.size());
    p += g.name.size();
    p = put_lit(p, "\nENCODING ");
    p = put_dec(p, g.code);
    if (g.code < 0 && g.alt_code >= 0) *p++ = ' ', p = put_dec(p, g.alt_code);
    p = put_lit(p, "\nSWIDTH ");
    p = put_dec(p, g.swidth);
    p = put_lit(p, " 0\nDWIDTH ");
    p = put_dec(p, g.advance);
    p = put_lit(p, " 0\nBBX ");
    const Box& b = g.box;
    p = put_dec(p, b.w), *p++ = ' ', p = put_dec(p, b.h), *p++ = ' ';
    p = put_dec(p, b.x), *p++ = ' ', p = put_dec(p, b.y);
    p = put_lit(p, "\nBITMAP\n");
    long bytes = (b.w + 7) / 8, x0 = b.x - s.xoff;
    uint8_t last = uint8_t(0xFF << ((8 - b.w % 8) % 8));
    const uint8_t* bits = g.bits.data();
    long y = top - (b.y + b.h);
    if (bytes <= 8 && stride <= 8) {
        // Each cell row as one word, moved so the box's first column is on
        // top (a box wholly off the cell has none of its ink).
        uint64_t mask = x0 > -64 && x0 < 64 ? top_bits(b.w) : 0;
        int left = int(std::clamp(x0, 0L, 63L)), right = int(std::clamp(-x0, 0L, 63L));
        p = put_rows_of[stride](p, bits, y, b.h, s.height, bytes, left, right, mask);
        return put_lit(p, "ENDCHAR\n");
    }
    for (long r = 0; r < b.h; r++, y++) {
        const uint8_t* row = y >= 0 && y < s.height ? bits + y * stride : nullptr;
        for (long k = 0; k < bytes; k++) {
            uint8_t v = row ? take8(row, stride, x0 + 8 * k) : 0;
            if (k == bytes - 1) v &= last;
            memcpy(p, hexpairs.v[v], 2);
            p += 2;
        }
        *p++ = '\n';
    }
    return put_lit(p, "ENDCHAR\n");
}

}  // namespace

// The set is fitted: a descent, and every glyph a name, SWIDTH, DWIDTH and a
// box that holds its ink. The file goes to put through a buffer of a few
// pages, a whole number of glyphs at a time.
bool write_bdf(const GlyphSet& s, const Pieces& out) {
    std::string head = bdf_head(s);
    size_t size = std::max(size_t(1) << 16, head.size() + 8);
    std::unique_ptr<char[]> chunk(new char[size]);
    char *start = chunk.get(), *end = start + size;
    char* p = start;
    memcpy(p, head.data(), head.size());
    p += head.size();
    for (const Glyph& g : s.glyphs) {
        size_t room = glyph_room(g);
        if (size_t(end - p) < room) {
            if (!out(start, size_t(p - start))) return false;
            // A glyph larger than the buffer has one of its own size.
            if (room > size) chunk.reset(new char[size = room]), start = chunk.get(), end = start + size;
            p = start;
        }
        p = put_glyph(p, s, g);
    }
    if (end - p < 8) {
        if (!out(start, size_t(p - start))) return false;
        p = start;
    }
    p = put_lit(p, "ENDFONT\n");
    return out(start, size_t(p - start));
}

size_t bdf_room(const GlyphSet& s) {
    size_t total = 64 + bdf_head(s).size();
    for (const Glyph& g : s.glyphs) total += glyph_room(g);
    return total;
}

void write_bdf(const GlyphSet& s, std::vector<uint8_t>* out) {
    out->clear();
    // Room for the most the file can take, but only what is written is touched.
    out->reserve(bdf_room(s));
    write_bdf(s, [out](const char* d, size_t n) { return put(out, d, n), true; });
}

// ---- The format ------------------------------------------------------------
namespace {

bool starts(const uint8_t* d, size_t n, const char* s) {
    size_t m = strlen(s);
    return n >= m && memcmp(d, s, m) == 0;
}

bool sniff(const uint8_t* d, size_t n, const std::string&) {
    return starts(d, n, "STARTFONT") || starts(d, n, "COMMENT");
}

bool read(const uint8_t* d, size_t n, const ReadOptions& o, GlyphSet* out, std::string* error) {
    return read_bdf_each(d, n, o.each, out, error);
}

// A name a STARTCHAR line gives back as it is: no control characters, no
// blank at either end, not too long.
bool plain_name(const std::string& n) {
    if (n.empty() || n.size() > 200 || n.front() == ' ' || n.back() == ' ') return false;
    for (char c : n)
        if (uint8_t(c) < 0x20 || c == 0x7F) return false;
    return true;
}

// A name for a glyph without one: uniXXXX (uXXXXX past U+FFFF) for a code
// point, else glyphN by its place.
std::string made_name(int32_t code_point, size_t k) {
    char name[24], *p = name;
    if (code_point < 0) {
        p = put_lit(p, "glyph");
        p = put_dec(p, long(k));
    } else {
        p = put_lit(p, code_point > 0xFFFF ? "u" : "uni");
        int digits = 4;
        while (digits < 8 && uint32_t(code_point) >> (4 * digits)) digits++;
        for (int d = digits - 1; d >= 0; d--) *p++ = hexdigit[uint32_t(code_point) >> (4 * d) & 15];
    }
    return std::string(name, p);
}

// Every glyph gets what a BDF glyph says: a name, SWIDTH, DWIDTH, and the box
// it was read with while that still holds its ink, else the ink's own.
bool fit(Fit* f, std::string*) {
    GlyphSet& m = f->m;
    if (m.unicode_codes()) {
        f->add(Loss::sequences_dropped, one_a_code_point(&m),
               "glyphs lose their sequences (BDF holds a code point a glyph)");
    } else {
        f->add(Loss::unicode_dropped, extra_unicode(m),
               "glyphs lose Unicode table entries past their code (BDF holds one code a glyph)");
        for (Glyph& g : m.glyphs) g.unicode.clear();
    }
    if (m.descent == unknown_descent) m.descent = m.height / 8;
    if (m.point <= 0) m.point = m.height;
    if (m.xres <= 0) m.xres = 72;
    if (m.yres <= 0) m.yres = 72;
    int top = m.height - m.descent;
    bool unicode = m.unicode_codes();
    for (size_t k = 0; k < m.glyphs.size(); k++) {
        Glyph& g = m.glyphs[k];
        g.advance = advance_of(m, g);
        if (g.swidth == unset)
            g.swidth = int((long(g.advance) * 72000 + (g.advance < 0 ? -1 : 1) * long(m.point) * m.xres / 2) /
                           (long(m.point) * m.xres));
        Bounds b;
        bool inked = ink_bounds(m, g, &b);
        Box& x = g.box;
        int row0 = top - (x.y + x.h), col0 = x.x - m.xoff;
        bool holds = x.known && x.w >= 0 && x.h >= 0 &&
                     (!inked || (b.x0 >= col0 && b.x1 < col0 + x.w && b.y0 >= row0 && b.y1 < row0 + x.h));
        if (!holds)
            x = inked ? Box{b.x1 - b.x0 + 1, b.y1 - b.y0 + 1, m.xoff + b.x0, top - 1 - b.y1, true}
                      : Box{0, 0, 0, 0, true};
        if (!plain_name(g.name)) g.name = made_name(g.code >= 0 && unicode ? g.code : -1, k);
    }
    return true;
}

bool write(const GlyphSet& s, const Fit&, std::vector<uint8_t>* out, std::string*) {
    write_bdf(s, out);
    return true;
}

}  // namespace

const FormatInfo bdf_format = {Format::bdf, "bdf", {}, "BDF", {".bdf"}, nullptr, sniff, read, fit, write, true};

}  // namespace formats
