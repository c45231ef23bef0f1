// GNU Unifont's .hex: one glyph a line, CODE:BITMAP, 16 rows of 8, 16, 24 or
// 32 pixels in hex digits. A set holds the widest; each glyph keeps its own
// width as its advance.
#include <algorithm>
#include <string>

#include "internal.h"

namespace formats {

// A line whose end has not come is kept up to this: a longer one is a
// comment, passed over, or a fault its first bytes tell.
constexpr size_t longest_line = 256;

HexStream::HexStream(size_t size) : store_(0) {
    s_.height = 16;
    s_.registry = "ISO10646";
    s_.encoding = "1";
    s_.descent = 2;  // Unifont's baseline
    // A glyph's line takes 35 bytes at the least: room for them at once.
    if (size) {
        s_.glyphs.reserve(std::min(size / 35 + 1, size_t(max_glyphs)));
        huge_pages(s_.glyphs.data(), s_.glyphs.capacity() * sizeof(Glyph));
    }
    store_.reserve(s_.glyphs.capacity());
}

bool HexStream::fault(const char* why, std::string* error) {
    why_ = ".hex line " + std::to_string(line_) + ": " + why;
    return fail(error, why_);
}

// One line without its newline: a glyph into the set, or nothing.
bool HexStream::line(const char* p, const char* e, std::string* error) {
    if (e > p && e[-1] == '\r') e--;
    line_++;
    // Blank lines and # comments carry no glyph.
    if (e == p || *p == '#') return true;
    const char* colon = static_cast<const char*>(memchr(p, ':', size_t(e - p)));
    if (!colon || colon - p < 1 || colon - p > 8) return fault("not CODE:BITMAP", error);
    uint32_t code = 0;
    for (const char* c = p; c < colon; c++) {
        int h = hexval(*c);
        if (h < 0) return fault("bad code", error);
        code = code << 4 | uint32_t(h);
    }
    if (code > 0x7FFFFFFF) return fault("code out of range", error);
    size_t len = size_t(e - colon - 1);
    if (len != 32 && len != 64 && len != 96 && len != 128) return fault("bitmap not 8, 16, 24 or 32 wide", error);
    if (s_.glyphs.size() >= size_t(max_glyphs)) return fault("more than 1114112 glyphs", error);
    int width = int(len / 4);
    if (width > s_.width) {
        // The glyphs so far onto the wider cell.
        s_.width = width;
        store_.widen(s_.glyph_bytes(), 16);
    }
    // 16 rows of width / 8 bytes, each onto its row of the cell.
    size_t bytes = size_t(width) / 8, stride = s_.stride();
    uint8_t* bits = store_.add();
    uint8_t rows[16 * 4];
    bool as_cell = bytes == stride;
    if (!hex_digits(colon + 1, len / 2, as_cell ? bits : rows)) return fault("bad bitmap digit", error);
    if (!as_cell)
        for (size_t r = 0; r < 16; r++)
            for (size_t b = 0; b < bytes; b++) bits[r * stride + b] = rows[r * bytes + b];
    Glyph& g = s_.glyphs.emplace_back();
    g.code = int32_t(code);
    g.advance = width;
    return true;
}

bool HexStream::add(const uint8_t* d, size_t n, std::string* error) {
    if (!why_.empty()) return fail(error, why_);
    const char* p = reinterpret_cast<const char*>(d);
    const char* end = p + n;
    while (p < end) {
        const char* q = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
        const char* e = q ? q : end;
        if (comment_) {
            // The rest of a long comment, which ends its line at q.
            if (q) comment_ = false, line_++;
        } else if (part_.empty() && q) {
            if (!line(p, e, error)) return false;
        } else {
            // A line across pieces, kept until its end comes or it is long
            // enough to tell: a longer one that is no comment is a fault.
            part_.append(p, std::min(size_t(e - p), longest_line - part_.size()));
            if (q || part_.size() == longest_line) {
                if (!q && part_[0] == '#')
                    comment_ = true;
                else if (!line(part_.data(), part_.data() + part_.size(), error))
                    return false;
                part_.clear();
            }
        }
        if (!q) break;
        p = q + 1;
    }
    return true;
}

bool HexStream::finish(GlyphSet* out, std::string* error) {
    if (!why_.empty()) return fail(error, why_);
    if (!part_.empty() && !line(part_.data(), part_.data() + part_.size(), error)) return false;
    part_.clear();
    if (s_.glyphs.empty()) return fail(error, "empty .hex file");
    store_.hand_out(&s_);
    *out = std::move(s_);
    return true;
}

bool read_hex(const uint8_t* d, size_t n, GlyphSet* out, std::string* error) {
    HexStream h(n);
    return h.add(d, n, error) && h.finish(out, error);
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
