// BDF 2.1 (and 2.2 read): text, one keyword a line. Every glyph is placed
// on the font's bounding-box cell by its own BBX offsets.
#include <algorithm>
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

// Up to max whole numbers from [b, e); the count read, -1 on a bad one.
int numbers(const char* b, const char* e, long* v, int max) {
    int k = 0;
    while (b < e && k < max) {
        while (b < e && space(*b)) b++;
        if (b == e) break;
        bool neg = *b == '-';
        if (*b == '-' || *b == '+') b++;
        if (b == e || *b < '0' || *b > '9') return -1;
        long x = 0;
        while (b < e && *b >= '0' && *b <= '9') {
            if (x > 100000000) return -1;
            x = x * 10 + (*b++ - '0');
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

template <size_t N>
bool has(const GlyphSet& s, const char (&key)[N]) {
    const char* rest;
    for (const std::string& p : s.properties)
        if (keyword(p.data(), p.data() + p.size(), key, &rest)) return true;
    return false;
}

// ORs a bitmap row of the given bytes into cell row y, its first pixel at
// cell column x0; ink outside the cell is clipped, as X draws it.
void place(const GlyphSet& s, Glyph& g, int y, const uint8_t* src, size_t bytes, long x0) {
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

std::string where(const Lines& l, const char* what) {
    return "BDF line " + std::to_string(l.number) + ": " + what;
}

}  // namespace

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
    g->name = value(rest, e);
    long bbx[4] = {0, 0, 0, 0};
    bool have_bbx = false;
    for (;;) {
        if (!l.next(&b, &e)) return fail(error, "BDF file ends inside a glyph");
        if (keyword(b, e, "ENCODING", &rest)) {
            int k = numbers(rest, e, v, 2);
            if (k < 1 || v[0] < -1) return fail(error, where(l, "bad ENCODING"));
            g->code = int32_t(v[0]);
        } else if (keyword(b, e, "DWIDTH", &rest)) {
            if (numbers(rest, e, v, 2) < 1) return fail(error, where(l, "bad DWIDTH"));
            g->advance = int(v[0] < 0 ? 0 : v[0] > max_side ? max_side : v[0]);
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
        place(s, *g, int(y), row.data(), bytes, col0);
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

void read_section(Lines l, const Cell& c, size_t most_glyphs, Section* out) {
    const char *b, *e, *rest;
    std::vector<uint8_t> row;
    while (l.next(&b, &e)) {
        if (keyword(b, e, "STARTCHAR", &rest)) {
            if (out->glyphs.size() >= most_glyphs) {
                out->ok = fail(&out->error, "BDF font too large");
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
void read_sections(Lines l, const Cell& c, size_t most_glyphs, std::vector<Section>* parts) {
    std::vector<const char*> cuts = cut_lines(l.p, l.end, parts_for(size_t(l.end - l.p)), "\nSTARTCHAR");
    parts->assign(cuts.size() - 1, Section());
    in_parts(parts->size(), [&](size_t i) {
        read_section(Lines{cuts[i], cuts[i + 1], l.number}, c, most_glyphs, &(*parts)[i]);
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
    // The first line that is not a comment starts the font.
    do {
        if (!l.next(&b, &e)) return fail(error, "not a BDF file");
    } while (keyword(b, e, "COMMENT", &rest) || b == e);
    if (!keyword(b, e, "STARTFONT", &rest)) return fail(error, "not a BDF file");

    GlyphSet s;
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
                if (keyword(b, e, "CHARSET_REGISTRY", &rest)) {
                    s.registry = value(rest, e);
                } else if (keyword(b, e, "CHARSET_ENCODING", &rest)) {
                    s.encoding = value(rest, e);
                } else if (b < e && !keyword(b, e, "COMMENT", &rest)) {
                    s.properties.emplace_back(b, e);
                }
            }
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
        std::vector<Section> parts;
        read_sections(Lines{glyphs_at, l.end, glyphs_line}, c, max_set_bytes / s.glyph_bytes() / 4 + 1,
                      &parts);
        size_t count = 0;
        for (Section& p : parts) {
            if (!p.ok) return fail(error, p.error);
            count += p.glyphs.size();
            if (p.ended) break;
        }
        if (count * s.glyph_bytes() > max_set_bytes) return fail(error, "BDF font too large");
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

void write_bdf(const GlyphSet& s, std::vector<uint8_t>* out) {
    out->clear();
    int descent = s.descent != unknown_descent ? s.descent : s.height / 8;
    int point = s.point > 0 ? s.point : s.height, xres = s.xres > 0 ? s.xres : 72,
        yres = s.yres > 0 ? s.yres : 72;
    std::string reg = s.registry.empty() ? "ISO10646" : s.registry;
    std::string enc = s.registry.empty() ? "1" : s.encoding;
    bool has_ascent = has(s, "FONT_ASCENT"), has_descent = has(s, "FONT_DESCENT");
    std::string name = s.font_name;
    if (name.empty())
        name = "-glyphed-Set-Medium-R-Normal--" + std::to_string(s.height) + "-" +
               std::to_string(s.height * 10) + "-72-72-C-" + std::to_string(s.width * 10) + "-" + reg + "-" +
               enc;
    std::string head = "STARTFONT 2.1\nFONT " + name + "\nSIZE " + std::to_string(point) + " " +
                       std::to_string(xres) + " " + std::to_string(yres) + "\nFONTBOUNDINGBOX " +
                       std::to_string(s.width) + " " + std::to_string(s.height) + " " +
                       std::to_string(s.xoff) + " " + std::to_string(-descent) + "\nSTARTPROPERTIES " +
                       std::to_string(s.properties.size() + 2 + !has_ascent + !has_descent) + "\n";
    for (const std::string& p : s.properties) head += p + "\n";
    // The source's own ascent and descent stay; the cell's otherwise.
    if (!has_ascent) head += "FONT_ASCENT " + std::to_string(std::max(0, s.height - descent)) + "\n";
    if (!has_descent) head += "FONT_DESCENT " + std::to_string(std::max(0, descent)) + "\n";
    head += "CHARSET_REGISTRY " + quoted(reg) + "\nCHARSET_ENCODING " + quoted(enc) +
            "\nENDPROPERTIES\nCHARS " + std::to_string(s.glyphs.size()) + "\n";
    put(out, head);
    size_t stride = s.stride(), rowdigits = stride * 2;
    // A glyph's keywords, name and numbers take well under 400 bytes.
    size_t most = 400 + s.glyph_bytes() * 2 + size_t(s.height);
    size_t at = out->size();
    out->resize(at + (100 + s.glyph_bytes() * 2 + size_t(s.height)) * s.glyphs.size() + most);
    const std::string box = "\nBBX " + std::to_string(s.width) + " " + std::to_string(s.height) + " " +
                            std::to_string(s.xoff) + " " + std::to_string(-descent) + "\nBITMAP\n";
    std::string metrics;
    int metrics_for = -1;
    for (size_t k = 0; k < s.glyphs.size(); k++) {
        const Glyph& g = s.glyphs[k];
        if (out->size() - at < most) out->resize(std::max(out->size() * 3 / 2, at + most));
        char* start = reinterpret_cast<char*>(out->data() + at);
        char* p = start;
        auto lit = [&p](const char* t) {
            size_t m = strlen(t);
            memcpy(p, t, m);
            p += m;
        };
        lit("STARTCHAR ");
        if (!g.name.empty() && g.name.size() < 200) {
            memcpy(p, g.name.data(), g.name.size());
            p += g.name.size();
        } else if (g.code >= 0 && reg == "ISO10646") {
            lit("U+");
            char tmp[8];
            int m = 0;
            for (uint32_t c = uint32_t(g.code); c || m < 4; c >>= 4) tmp[m++] = hexdigit[c & 15];
            while (m) *p++ = tmp[--m];
        } else {
            lit("glyph");
            p = put_dec(p, long(k));
        }
        lit("\nENCODING ");
        p = put_dec(p, g.code);
        // Widths and the box repeat from glyph to glyph: made once each.
        int adv = g.advance > 0 ? g.advance : s.width;
        if (adv != metrics_for) {
            metrics_for = adv;
            metrics = "\nSWIDTH " +
                      std::to_string((long(adv) * 72000 + long(point) * xres / 2) / (long(point) * xres)) +
                      " 0\nDWIDTH " + std::to_string(adv) + " 0" + box;
        }
        memcpy(p, metrics.data(), metrics.size());
        p += metrics.size();
        const uint8_t* bits = g.bits.data();
        for (int r = 0; r < s.height; r++) {
            for (size_t c = 0; c < stride; c++)
                memcpy(p + 2 * c, hexpairs.v[bits[size_t(r) * stride + c]], 2);
            p += rowdigits;
            *p++ = '\n';
        }
        lit("ENDCHAR\n");
        at += size_t(p - start);
    }
    out->resize(at);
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

bool fit(Fit* f, std::string*) {
    f->add(Loss::unicode_dropped, extra_unicode(f->m),
           "glyphs lose Unicode table entries past their code (BDF holds one code a glyph)");
    strip_extras(&f->m);
    for (Glyph& g : f->m.glyphs) g.advance = advance_of(f->m, g);
    return true;
}

bool write(const GlyphSet& s, const Fit&, std::vector<uint8_t>* out, std::string*) {
    write_bdf(s, out);
    return true;
}

}  // namespace

const FormatInfo bdf_format = {Format::bdf, "bdf", {}, "BDF", {".bdf"}, nullptr, sniff, read, fit, write};

}  // namespace formats
