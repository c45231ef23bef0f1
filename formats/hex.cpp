// GNU Unifont's .hex: one glyph a line, CODE:BITMAP, 16 rows of 8, 16, 24 or
// 32 pixels in hex digits. A set holds the widest; each glyph keeps its own
// width as its advance.
#include <algorithm>

#include "internal.h"

namespace formats {

namespace {

// A glyph line, checked but for its bitmap's digits.
struct Raw {
    const char* digits;
    int width;
    int32_t code;
    long line;
};

// The lines of the file: each glyph's code, width and digits, the widest;
// at a fault, the glyphs before it and the fault (its line, why).
struct Lines {
    std::vector<Raw> raws;
    int width = 0;
    long bad_line = 0;
    const char* why = nullptr;
};

void scan(const char* p, const char* end, Lines* out) {
    long line = 0;
    // A glyph's line takes 35 bytes at the least.
    out->raws.reserve(std::min(size_t(end - p) / 35 + 1, size_t(max_glyphs)));
    auto bad = [&](const char* why) {
        out->bad_line = line;
        out->why = why;
    };
    while (p < end) {
        const char* q = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
        const char* e = q ? q : end;
        const char* next = q ? q + 1 : end;
        if (e > p && e[-1] == '\r') e--;
        line++;
        // Blank lines and # comments carry no glyph.
        if (e == p || *p == '#') {
            p = next;
            continue;
        }
        const char* colon = static_cast<const char*>(memchr(p, ':', size_t(e - p)));
        if (!colon || colon - p < 1 || colon - p > 8) return bad("not CODE:BITMAP");
        uint32_t code = 0;
        for (const char* c = p; c < colon; c++) {
            int h = hexval(*c);
            if (h < 0) return bad("bad code");
            code = code << 4 | uint32_t(h);
        }
        if (code > 0x7FFFFFFF) return bad("code out of range");
        size_t len = size_t(e - colon - 1);
        if (len != 32 && len != 64 && len != 96 && len != 128) return bad("bitmap not 8, 16, 24 or 32 wide");
        if (out->raws.size() >= size_t(max_glyphs)) return bad("more than 1114112 glyphs");
        int width = int(len / 4);
        out->width = std::max(out->width, width);
        out->raws.push_back({colon + 1, width, int32_t(code), line});
        p = next;
    }
}

// A glyph's 16 rows of digits into rows of stride bytes; false at a digit
// that is none.
bool decode(const Raw& raw, size_t stride, uint8_t* bits) {
    size_t bytes = size_t(raw.width) / 8;
    const char* c = raw.digits;
    int bad = 0;
    for (size_t r = 0; r < 16; r++, bits += stride)
        for (size_t b = 0; b < bytes; b++, c += 2) {
            int hi = hexval(c[0]), lo = hexval(c[1]);
            bad |= hi | lo;
            bits[b] = uint8_t(hi << 4 | lo);
        }
    return bad >= 0;
}

}  // namespace

bool read_hex(const uint8_t* d, size_t n, GlyphSet* out, std::string* error) {
    const char* begin = reinterpret_cast<const char*>(d);
    Lines lines;
    // Widths first, so the set's width is known before any glyph is placed.
    scan(begin, begin + n, &lines);
    auto at = [&](long line, const char* why) {
        return fail(error, ".hex line " + std::to_string(line) + ": " + why);
    };
    GlyphSet s;
    s.height = 16;
    s.width = lines.width;
    s.registry = "ISO10646";
    s.encoding = "1";
    s.descent = 2;  // Unifont's baseline
    size_t count = lines.raws.size();
    if (count == 0 && !lines.why) return fail(error, "empty .hex file");
    PixelStore store(s.glyph_bytes());
    store.reserve(count);
    for (const Raw& raw : lines.raws)
        if (!decode(raw, s.stride(), store.add())) return at(raw.line, "bad bitmap digit");
    if (lines.why) return at(lines.bad_line, lines.why);
    s.glyphs.resize(count);
    for (size_t k = 0; k < count; k++) {
        s.glyphs[k].code = lines.raws[k].code;
        s.glyphs[k].advance = lines.raws[k].width;
    }
    store.hand_out(&s);
    *out = std::move(s);
    return true;
}

// The glyph's own width: its advance, made one of the four .hex widths.
static size_t hex_bytes(const GlyphSet& s, const Glyph& g) {
    int w = g.advance > 0 && g.advance < s.width ? g.advance : s.width;
    return size_t(w + 7) / 8;
}

void write_hex(const GlyphSet& s, std::vector<uint8_t>* out) {
    out->clear();
    out->reserve(s.glyphs.size() * (8 + 16 * 2 * s.stride()));
    size_t stride = s.stride();
    char buf[16 + 16 * 8 + 2];
    for (const Glyph& g : s.glyphs) {
        char* p = buf;
        char tmp[8];
        int m = 0;
        // At least four digits, as Unifont writes them (five for plane 2).
        for (uint32_t c = uint32_t(g.code); c || m < 4; c >>= 4) tmp[m++] = hexdigit[c & 15];
        while (m) *p++ = tmp[--m];
        *p++ = ':';
        size_t bytes = hex_bytes(s, g);
        for (size_t r = 0; r < 16; r++)
            for (size_t b = 0; b < bytes; b++, p += 2) memcpy(p, hexpairs.v[g.bits[r * stride + b]], 2);
        *p++ = '\n';
        put(out, buf, size_t(p - buf));
    }
}

// ---- The format ------------------------------------------------------------
namespace {

bool sniff(const uint8_t* d, size_t n, const std::string&) {
    // Past # comments and blank lines.
    while (n > 0 && (d[0] == '#' || d[0] == '\n' || d[0] == '\r')) {
        const uint8_t* q = d[0] == '#' ? static_cast<const uint8_t*>(memchr(d, '\n', n)) : d;
        if (!q) return false;
        n -= size_t(q + 1 - d);
        d = q + 1;
    }
    size_t k = 0;
    while (k < n && k < 9 && hexval(char(d[k])) >= 0) k++;
    return k >= 1 && k < n && d[k] == ':';
}

bool read(const uint8_t* d, size_t n, const ReadOptions&, GlyphSet* out, std::string* error) {
    return read_hex(d, n, out, error);
}

bool fit(Fit* f, std::string* error) {
    GlyphSet& m = f->m;
    long coded = f->coded;
    long unmapped = to_unicode(&m);
    f->add(Loss::codes_dropped, unmapped, "glyphs lose their codes, which have no Unicode (.hex holds Unicode only)");
    coded -= unmapped;
    if (!m.unicode_codes() && coded > 0) {
        f->add(Loss::codes_dropped, coded,
               "glyphs lose their " +
                   (m.registry.empty() ? std::string("codes, which name no charset") : m.registry + " codes") +
                   " (.hex holds Unicode only)");
        no_codes(&m);
        coded = 0;
    }
    if (m.unicode_codes())
        f->add(Loss::sequences_dropped, one_a_code_point(&m),
               "glyphs lose their sequences (.hex holds a code point a line)");
    plain_losses(f, true);  // the glyphs go onto Unifont's baseline: ink it cuts is said below
    strip_extras(&m);
    if (coded == 0) {
        // Codes that name no charset give way to numbers, as for a set without codes.
        if (!number_glyphs(&m, f->o->first, error)) return false;
    } else {
        long uncoded = 0;
        for (const Glyph& g : m.glyphs) uncoded += g.code < 0;
        f->add(Loss::uncoded_dropped, uncoded, "glyphs without a code are left out (.hex holds coded glyphs only)");
        m.glyphs.erase(std::remove_if(m.glyphs.begin(), m.glyphs.end(), [](const Glyph& g) { return g.code < 0; }),
                       m.glyphs.end());
        if (m.glyphs.empty()) return fail(error, "no glyph has a code to write in .hex");
    }
    // Ascending, one line a code.
    std::stable_sort(m.glyphs.begin(), m.glyphs.end(), [](const Glyph& a, const Glyph& b) { return a.code < b.code; });
    size_t before = m.glyphs.size();
    m.glyphs.erase(std::unique(m.glyphs.begin(), m.glyphs.end(),
                               [](const Glyph& a, const Glyph& b) { return a.code == b.code; }),
                   m.glyphs.end());
    f->add(Loss::codes_shared, long(before - m.glyphs.size()),
           "glyphs with the code of a glyph before them are left out (.hex holds a glyph a code)");
    // The glyphs stand on Unifont's baseline, 2 rows above the bottom, the
    // origin at the left.
    int w0 = m.width, h0 = m.height;
    int dy = m.descent == unknown_descent ? 0 : 14 - (m.height - m.descent);
    f->add(Loss::size_changed, reshape(&m, 32, 16, m.xoff, dy),
           "glyphs of " + size_text(w0, h0) + " lose ink outside .hex's 16 rows of up to 32 on its baseline");
    // Each glyph 8, 16, 24 or 32 wide: its own advance, or its ink's if wider.
    int widest = 8;
    long changed = 0;
    for (Glyph& g : m.glyphs) {
        int adv = g.advance != unset ? g.advance : w0, w = std::clamp(adv, 0, 32);
        Bounds b;
        if (ink_bounds(m, g, &b)) w = std::max(w, b.x1 + 1);
        int hw = std::max(8, (w + 7) / 8 * 8);
        changed += hw != adv;
        g.advance = hw;
        widest = std::max(widest, hw);
    }
    f->add(Loss::widths_changed, changed, "glyphs lose their own width (.hex holds widths of 8, 16, 24 and 32)");
    reshape(&m, widest, 16);
    m.registry = "ISO10646";
    m.encoding = "1";
    m.descent = 2;
    m.xoff = 0;
    return true;
}

bool write(const GlyphSet& s, const Fit&, std::vector<uint8_t>* out, std::string*) {
    write_hex(s, out);
    return true;
}

}  // namespace

const FormatInfo hex_format = {Format::hex, "hex", {}, ".hex", {".hex"}, nullptr, sniff, read, fit, write, true};

}  // namespace formats
