// BDF 2.1 (and 2.2 read): text, one keyword a line. Every glyph is placed
// on the font's bounding-box cell by its own BBX offsets.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "internal.h"

namespace formats {

namespace {

struct Lines {
    const char* p;
    const char* end;
    long number = 0;
    // The next line without its end; false at the end of the buffer.
    bool next(const char** b, const char** e) {
        if (p >= end) return false;
        // Lines are short: a plain scan beats memchr's set-up.
        const char* stop = p;
        while (stop < end && *stop != '\n') stop++;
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
        if (b == e || *b < '0' || *b > '9') return -1;
        long x = 0;
        while (b < e && *b >= '0' && *b <= '9') {
            x = x * 10 + (*b++ - '0');
            if (x > most) return -1;
        }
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

void place_row(const GlyphSet& s, Glyph& g, int y, const uint8_t* src, size_t bytes, long x0) {
    uint8_t* dst = g.bits.data() + size_t(y) * s.stride();
    long stride = long(s.stride());
    if (x0 >= 0) {
        long at = x0 / 8;
        int shift = int(x0 % 8);
        for (size_t k = 0; k < bytes && at + long(k) < stride; k++) {
            dst[at + long(k)] |= uint8_t(src[k] >> shift);
            if (shift && at + long(k) + 1 < stride) dst[at + long(k) + 1] |= uint8_t(src[k] << (8 - shift));
        }
    } else {
        for (long c = 0; c < long(bytes) * 8; c++)
            if (src[c / 8] >> (7 - c % 8) & 1 && x0 + c >= 0 && x0 + c < s.width)
                set_ink(s, g, int(x0 + c), y);
    }
    if (s.width % 8) dst[stride - 1] &= uint8_t(0xFF << (8 - s.width % 8));
}


namespace {

// The cell every glyph is placed on.
struct Cell {
    GlyphSet dims;  // width, height only
    long fbb[4];
};

// After STARTCHAR (rest is its name): one glyph, up to its ENDCHAR.
bool read_glyph(Lines& l, const char* rest, const char* e, const Cell& c, std::vector<uint8_t>& row, Glyph* g,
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
    bool have_bbx = false;
    for (;;) {
        if (!l.next(&b, &e)) return fail(error, "BDF file ends inside a glyph");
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
    g->bits.assign(s.glyph_bytes(), 0);
    size_t bytes = size_t(bbx[0] + 7) / 8;
    row.resize(bytes + 1);
    // Cell column of the bitmap's column 0, cell row of its top row.
    long col0 = bbx[2] - fbb[2];
    long row0 = (fbb[3] + fbb[1] - 1) - (bbx[3] + bbx[1] - 1);
    for (long r = 0; r < bbx[1]; r++) {
        // Most bitmap lines are exactly their digits.
        if (size_t(l.end - l.p) > 2 * bytes && l.p[2 * bytes] == '\n') {
            b = l.p;
            e = l.p + 2 * bytes;
            l.p = e + 1;
            l.number++;
        } else if (!l.next(&b, &e)) {
            return fail(error, "BDF file ends inside a bitmap");
        }
        while (e > b && space(e[-1])) e--;
        if (size_t(e - b) < 2 * bytes) return fail(error, where(l, "bitmap line too short"));
        for (size_t k = 0; k < bytes; k++) {
            int hi = hexval(b[2 * k]), lo = hexval(b[2 * k + 1]);
            if ((hi | lo) < 0) return fail(error, where(l, "bad bitmap digit"));
            row[k] = uint8_t(hi << 4 | lo);
        }
        long y = row0 + r;
        if (y < 0 || y >= s.height) continue;
        if (bbx[0] % 8) row[bytes - 1] &= uint8_t(0xFF << (8 - bbx[0] % 8));
        place_row(s, *g, int(y), row.data(), bytes, col0);
    }
    if (!l.next(&b, &e) || !keyword(b, e, "ENDCHAR", &rest)) return fail(error, where(l, "ENDCHAR missing"));
    return true;
}

// The glyphs of [l.p, l.end): every STARTCHAR up to ENDFONT; other lines
// between glyphs are passed over.
struct Section {
    std::vector<Glyph> glyphs;
    bool ended = false, ok = true;
    std::string error;
};

// `left`: the glyphs all parts together may still take.
void read_section(Lines l, const Cell& c, std::atomic<long>* left, Section* out) {
    const char *b, *e, *rest;
    std::vector<uint8_t> row;
    while (l.next(&b, &e)) {
        if (keyword(b, e, "STARTCHAR", &rest)) {
            if (left->fetch_sub(1) <= 0) {
                out->ok = too_large(&out->error, "BDF font");
                return;
            }
            out->glyphs.emplace_back();
            if (!read_glyph(l, rest, e, c, row, &out->glyphs.back(), &out->error)) {
                out->ok = false;
                return;
            }
        } else if (keyword(b, e, "ENDFONT", &rest)) {
            out->ended = true;
            return;
        }
    }
}

// A large font's glyph section is read in a few parts at once, each from a
// STARTCHAR line on; the parts join in order, as one pass would give them.
void read_sections(Lines l, const Cell& c, size_t most, std::vector<Section>* parts) {
    std::vector<const char*> cuts = cut_lines(l.p, l.end, parts_for(size_t(l.end - l.p)), "\nSTARTCHAR");
    parts->assign(cuts.size() - 1, Section());
    std::atomic<long> left{long(most)};
    in_parts(parts->size(), [&](size_t i) {
        read_section(Lines{cuts[i], cuts[i + 1], l.number}, c, &left, &(*parts)[i]);
    });
    // Line numbers of a later part count from its own start.
    for (size_t i = 1; i < parts->size(); i++)
        if (!(*parts)[i].ok) {
            long before = long(std::count(l.p, cuts[i], '\n'));
            std::string& m = (*parts)[i].error;
            if (m.compare(0, 9, "BDF line ") == 0) {
                size_t colon = m.find(':');
                m = "BDF line " + std::to_string(std::stol(m.substr(9, colon - 9)) + before) +
                    m.substr(colon);
            }
        }
}

}  // namespace

bool read_bdf(const uint8_t* d, size_t n, GlyphSet* out, std::string* error) {
    Lines l{reinterpret_cast<const char*>(d), reinterpret_cast<const char*>(d) + n};
    const char *b, *e, *rest;
    GlyphSet s;
    // The first line that is not a comment starts the font.
    for (;;) {
        if (!l.next(&b, &e)) return fail(error, "not a BDF file");
        if (keyword(b, e, "COMMENT", &rest))
            s.comments.emplace_back(rest, e);
        else if (b != e)
            break;
    }
    if (!keyword(b, e, "STARTFONT", &rest)) return fail(error, "not a BDF file");

    Cell c{};
    long* fbb = c.fbb;
    bool have_fbb = false, ended = false;
    const char* glyphs_at = nullptr;
    long glyphs_line = 0;
    while (!glyphs_at) {
        const char* line = l.p;
        long number = l.number;
        if (!l.next(&b, &e)) break;
        long v[4];
        if (keyword(b, e, "FONT", &rest)) {
            s.font_name = value(rest, e);
        } else if (keyword(b, e, "SIZE", &rest)) {
            if (numbers(rest, e, v, 3) != 3) return fail(error, where(l, "bad SIZE"));
            s.point = int(v[0]), s.xres = int(v[1]), s.yres = int(v[2]);
        } else if (keyword(b, e, "FONTBOUNDINGBOX", &rest)) {
            if (numbers(rest, e, fbb, 4) != 4) return fail(error, where(l, "bad FONTBOUNDINGBOX"));
            if (fbb[0] < 1 || fbb[1] < 1 || fbb[0] > max_side || fbb[1] > max_side)
                return fail(error, where(l, "the font's cell is empty or too large"));
            have_fbb = true;
        } else if (keyword(b, e, "STARTPROPERTIES", &rest)) {
            for (;;) {
                if (!l.next(&b, &e)) return fail(error, "BDF file ends inside its properties");
                if (keyword(b, e, "ENDPROPERTIES", &rest)) break;
                if (keyword(b, e, "COMMENT", &rest)) {
                    s.comments.emplace_back(rest, e);
                    continue;
                }
                if (keyword(b, e, "CHARSET_REGISTRY", &rest))
                    s.registry = value(rest, e);
                else if (keyword(b, e, "CHARSET_ENCODING", &rest))
                    s.encoding = value(rest, e);
                if (b < e) s.properties.emplace_back(b, e);
            }
        } else if (keyword(b, e, "COMMENT", &rest)) {
            s.comments.emplace_back(rest, e);
        } else if (keyword(b, e, "STARTCHAR", &rest)) {
            if (!have_fbb) return fail(error, where(l, "a glyph before FONTBOUNDINGBOX"));
            glyphs_at = line;
            glyphs_line = number;
        } else if (keyword(b, e, "ENDFONT", &rest)) {
            ended = true;
            break;
        }
    }
    if (glyphs_at) {
        s.width = int(fbb[0]);
        s.height = int(fbb[1]);
        s.xoff = int(fbb[2]);
        c.dims.width = s.width;
        c.dims.height = s.height;
        // Counted before any is read: a small file of many glyphs on a large
        // cell is refused at once.
        size_t most = most_glyphs(s.glyph_bytes()), glyphs = 1;
        for (const char* p = glyphs_at; glyphs <= most;) {
            p = static_cast<const char*>(memmem(p + 1, size_t(l.end - p - 1), "\nSTARTCHAR", 10));
            if (!p) break;
            glyphs += p + 10 == l.end || space(p[10]) || p[10] == '\n' || p[10] == '\r';
        }
        if (glyphs > most) return too_large(error, "BDF font");
        std::vector<Section> parts;
        read_sections(Lines{glyphs_at, l.end, glyphs_line}, c, most, &parts);
        size_t count = 0;
        for (Section& p : parts) {
            if (!p.ok) return fail(error, p.error);
            count += p.glyphs.size();
            if (p.ended) break;
        }
        s.glyphs.reserve(count);
        for (Section& p : parts) {
            for (Glyph& g : p.glyphs) s.glyphs.push_back(std::move(g));
            ended = p.ended;
            if (ended) break;
        }
    }
    if (!ended) return fail(error, "BDF file ends without ENDFONT");
    if (!have_fbb) return fail(error, "BDF file without FONTBOUNDINGBOX");
    if (s.glyphs.empty()) return fail(error, "BDF file without glyphs");
    s.descent = int(-fbb[3]);
    *out = std::move(s);
    return true;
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

}  // namespace

// The set is fitted: a descent, and every glyph a name, SWIDTH, DWIDTH and a
// box that holds its ink.
void write_bdf(const GlyphSet& s, std::vector<uint8_t>* out) {
    out->clear();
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
    head += "ENDPROPERTIES\nCHARS " + std::to_string(s.glyphs.size()) + "\n";
    put(out, head);
    long stride = long(s.stride());
    int top = s.height - s.descent;  // the cell's top edge above the baseline
    size_t at = out->size();
    auto room = [&](const Glyph& g) {
        return 200 + g.name.size() + size_t(g.box.h) * (size_t(g.box.w + 7) / 8 * 2 + 1);
    };
    size_t total = 0;
    for (const Glyph& g : s.glyphs) total += room(g);
    out->resize(at + total + 16);
    char* p = reinterpret_cast<char*>(out->data() + at);
    for (const Glyph& g : s.glyphs) {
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
        for (long r = 0; r < b.h; r++) {
            long y = top - (b.y + b.h) + r;
            const uint8_t* row = y >= 0 && y < s.height ? g.bits.data() + size_t(y) * size_t(stride) : nullptr;
            for (long k = 0; k < bytes; k++) {
                uint8_t v = row ? take8(row, stride, x0 + 8 * k) : 0;
                if (k == bytes - 1) v &= last;
                memcpy(p, hexpairs.v[v], 2);
                p += 2;
            }
            *p++ = '\n';
        }
        p = put_lit(p, "ENDCHAR\n");
    }
    out->resize(size_t(reinterpret_cast<uint8_t*>(p) - out->data()));
    put(out, "ENDFONT\n");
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

bool read(const uint8_t* d, size_t n, const ReadOptions&, GlyphSet* out, std::string* error) {
    return read_bdf(d, n, out, error);
}

// A name a STARTCHAR line gives back as it is: no control characters, no
// blank at either end, not too long.
bool plain_name(const std::string& n) {
    if (n.empty() || n.size() > 200 || n.front() == ' ' || n.back() == ' ') return false;
    for (char c : n)
        if (uint8_t(c) < 0x20 || c == 0x7F) return false;
    return true;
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
    size_t parts = parts_for(m.glyphs.size() * 64);
    in_parts(parts, [&](size_t part) {
        size_t from = m.glyphs.size() * part / parts, to = m.glyphs.size() * (part + 1) / parts;
        for (size_t k = from; k < to; k++) {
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
            if (!plain_name(g.name)) {
                char name[24];
                if (g.code >= 0 && unicode)
                    snprintf(name, sizeof name, g.code > 0xFFFF ? "u%04X" : "uni%04X", unsigned(g.code));
                else
                    snprintf(name, sizeof name, "glyph%zu", k);
                g.name = name;
            }
        }
    });
    return true;
}

bool write(const GlyphSet& s, const Fit&, std::vector<uint8_t>* out, std::string*) {
    write_bdf(s, out);
    return true;
}

}  // namespace

const FormatInfo bdf_format = {Format::bdf, "bdf", {}, "BDF", {".bdf"}, nullptr, sniff, read, fit, write};

}  // namespace formats
