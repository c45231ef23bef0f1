// X11's compiled fonts (PCF): a table of contents and tables, each with its
// own format word (byte order, bit order, row padding, scan unit, compressed
// or full metrics). Read into the same set a BDF of the font gives: its
// FONT, SIZE and properties, the cell of its bounds, and each glyph's code,
// name, SWIDTH, DWIDTH and box.
#include <algorithm>

#include "internal.h"

namespace formats {

namespace {

enum : uint32_t {
    properties_table = 1 << 0,
    accelerators_table = 1 << 1,
    metrics_table = 1 << 2,
    bitmaps_table = 1 << 3,
    ink_metrics_table = 1 << 4,
    encodings_table = 1 << 5,
    swidths_table = 1 << 6,
    names_table = 1 << 7,
    bdf_accelerators_table = 1 << 8,
};

constexpr uint32_t compressed_metrics = 0x100;

struct Metrics {
    int lsb = 0, rsb = 0, width = 0, ascent = 0, descent = 0;
};

// A table's bytes, read in the byte order its format word says.
struct Table {
    const uint8_t* d = nullptr;
    size_t n = 0, at = 0;
    uint32_t format = 0;
    bool ok = true;

    bool msb() const { return format & 4; }
    bool need(size_t k) {
        if (n - at < k) ok = false;
        return ok;
    }
    uint32_t u32() {
        if (!need(4)) return 0;
        const uint8_t* p = d + at;
        at += 4;
        return msb() ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3] : le32(p);
    }
    int32_t i32() { return int32_t(u32()); }
    int i16() {
        if (!need(2)) return 0;
        const uint8_t* p = d + at;
        at += 2;
        return int16_t(msb() ? p[0] << 8 | p[1] : p[1] << 8 | p[0]);
    }
    unsigned u16() { return unsigned(uint16_t(i16())); }
    int u8() { return need(1) ? d[at++] : 0; }
    Metrics metrics(bool compressed) {
        Metrics m;
        if (compressed) {
            m.lsb = u8() - 0x80, m.rsb = u8() - 0x80, m.width = u8() - 0x80;
            m.ascent = u8() - 0x80, m.descent = u8() - 0x80;
        } else {
            m.lsb = i16(), m.rsb = i16(), m.width = i16(), m.ascent = i16(), m.descent = i16();
            u16();  // attributes
        }
        return m;
    }
};

struct Toc {
    const uint8_t* d;
    size_t n;
    struct Entry {
        uint32_t type, format, size, offset;
    };
    std::vector<Entry> entries;

    // The table of a type, its format word checked against the contents'.
    bool find(uint32_t type, Table* t) const {
        for (const Entry& e : entries)
            if (e.type == type) {
                // The format word itself is always least significant byte first.
                t->d = d + e.offset;
                t->n = e.size;
                t->at = 4;
                t->format = le32(t->d);
                t->ok = t->format == e.format;  // else every read of it fails
                return true;
            }
        return false;
    }
};

std::string quoted_value(const char* s, size_t n) {
    std::string q = "\"";
    for (size_t k = 0; k < n; k++) q += s[k] == '"' ? std::string("\"\"") : std::string(1, s[k]);
    return q + "\"";
}

// A NUL-ended string at off in a string block; false past its end. A
// control character, which no BDF line can hold, becomes '?'.
bool string_at(const uint8_t* strings, size_t size, uint32_t off, std::string* out) {
    if (off >= size) return false;
    const uint8_t* e = static_cast<const uint8_t*>(memchr(strings + off, 0, size - off));
    if (!e) return false;
    out->assign(reinterpret_cast<const char*>(strings + off), size_t(e - strings - off));
    for (char& c : *out)
        if (uint8_t(c) < 0x20 || c == 0x7F) c = '?';
    return true;
}

bool read_properties(Table t, GlyphSet* s, std::string* error) {
    int32_t count = t.i32();
    if (!t.ok || count < 0 || size_t(count) > t.n / 9) return fail(error, "PCF properties cut short");
    struct Prop {
        uint32_t name;
        bool string;
        int32_t value;
    };
    std::vector<Prop> props(static_cast<size_t>(count));
    for (Prop& p : props) {
        p.name = t.u32();
        p.string = t.u8() != 0;
        p.value = t.i32();
    }
    if (count & 3) t.at += size_t(4 - (count & 3));
    uint32_t size = t.u32();
    if (!t.ok || size > t.n - t.at) return fail(error, "PCF properties cut short");
    const uint8_t* strings = t.d + t.at;
    for (const Prop& p : props) {
        std::string name, value;
        if (!string_at(strings, size, p.name, &name) ||
            (p.string && !string_at(strings, size, uint32_t(p.value), &value)))
            return fail(error, "PCF property name or value out of its table");
        if (name == "FONT" && p.string) {
            s->font_name = value;
            continue;
        }
        // bdftopcf's own, worked out from RESOLUTION_X and _Y: no BDF says it.
        if (name == "RESOLUTION") continue;
        std::string line = name + " " + (p.string ? quoted_value(value.data(), value.size()) : std::to_string(p.value));
        if (name == "CHARSET_REGISTRY" && p.string) s->registry = value;
        if (name == "CHARSET_ENCODING" && p.string) s->encoding = value;
        // A size or resolution no font has stays unsaid (SIZE is then the cell's).
        bool sane = !p.string && p.value > 0 && p.value <= 1000000;
        if (name == "POINT_SIZE" && sane) s->point = p.value / 10;
        if (name == "RESOLUTION_X" && sane) s->xres = p.value;
        if (name == "RESOLUTION_Y" && sane) s->yres = p.value;
        s->properties.push_back(std::move(line));
    }
    return true;
}

bool read_metrics(Table t, std::vector<Metrics>* out, std::string* error) {
    bool compressed = t.format & compressed_metrics;
    long count = compressed ? long(t.u16()) : long(t.i32());
    if (!t.ok || count < 0 || size_t(count) > (t.n - t.at) / (compressed ? 5 : 12))
        return fail(error, "PCF metrics cut short");
    out->resize(size_t(count));
    for (Metrics& m : *out) m = t.metrics(compressed);
    return true;
}

uint8_t reversed(uint8_t b) {
    b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

bool read_toc(const uint8_t* d, size_t n, Toc* toc, std::string* error) {
    uint32_t tables = le32(d + 4);
    if (tables > 64 || 8 + size_t(tables) * 16 > n) return fail(error, "PCF table of contents cut short");
    *toc = Toc{d, n, {}};
    for (uint32_t k = 0; k < tables; k++) {
        const uint8_t* p = d + 8 + k * 16;
        Toc::Entry e{le32(p), le32(p + 4), le32(p + 8), le32(p + 12)};
        // Some of bdftopcf's files give a last table more bytes than they hold:
        // a table is what the file has of it, and a read past that fails.
        if (e.offset > n || n - e.offset < 4) return fail(error, "PCF table out of the file");
        e.size = std::min(e.size, uint32_t(n - e.offset));
        toc->entries.push_back(e);
    }
    return true;
}

// The cell: the font's bounds, from the accelerators or the glyphs; and
// what bdftopcf takes out of the properties into its tables goes back in.
bool read_cell(const Toc& toc, const std::vector<Metrics>& metrics, GlyphSet* s, std::string* error) {
    Metrics lo, hi;
    int ascent = 0, descent = 0;
    Table t;
    bool accel = toc.find(bdf_accelerators_table, &t) || toc.find(accelerators_table, &t);
    if (accel) {
        t.at = 4 + 8;
        ascent = t.i32();
        descent = t.i32();
        t.i32();  // max overlap
        lo = t.metrics(false);
        hi = t.metrics(false);
        if (!t.ok) return fail(error, "PCF accelerators cut short");
    }
    if (!accel) {
        lo = hi = metrics[0];
        for (const Metrics& m : metrics) {
            lo.lsb = std::min(lo.lsb, m.lsb), hi.rsb = std::max(hi.rsb, m.rsb);
            hi.ascent = std::max(hi.ascent, m.ascent), hi.descent = std::max(hi.descent, m.descent);
        }
        ascent = hi.ascent, descent = hi.descent;
    }
    int width = hi.rsb - lo.lsb, height = hi.ascent + hi.descent;
    if (width < 1 || height < 1 || width > max_side || height > max_side)
        return fail(error, "the PCF font's cell is empty or too large");
    s->width = width;
    s->height = height;
    s->xoff = lo.lsb;
    s->descent = hi.descent;
    bool has_ascent = false, has_descent = false, has_default = false;
    for (const std::string& p : s->properties) {
        has_ascent |= p.compare(0, 12, "FONT_ASCENT ") == 0;
        has_descent |= p.compare(0, 13, "FONT_DESCENT ") == 0;
        has_default |= p.compare(0, 13, "DEFAULT_CHAR ") == 0;
    }
    Table enc;
    if (toc.find(encodings_table, &enc)) {
        enc.at = 12;
        unsigned def = enc.u16();
        if (!has_default && def != 0xFFFF && enc.ok)
            s->properties.push_back("DEFAULT_CHAR " + std::to_string(def));
    }
    if (!has_descent) s->properties.push_back("FONT_DESCENT " + std::to_string(descent));
    if (!has_ascent) s->properties.push_back("FONT_ASCENT " + std::to_string(ascent));
    return true;
}

// Every glyph's pixels, placed in the cell by its metrics.
bool read_bitmaps(Table t, const std::vector<Metrics>& metrics, GlyphSet* s, std::string* error) {
    uint32_t count = t.u32();
    if (!t.ok || count != metrics.size()) return fail(error, "PCF bitmaps do not match the metrics");
    if (!t.need(size_t(count) * 4 + 16)) return fail(error, "PCF bitmaps cut short");
    std::vector<uint32_t> offsets(count);
    for (uint32_t& o : offsets) o = t.u32();
    uint32_t sizes[4];
    for (uint32_t& z : sizes) z = t.u32();
    int pad = int(t.format & 3), unit = 1 << (t.format >> 4 & 3);
    size_t bitmap_size = sizes[pad];
    if (bitmap_size > t.n - t.at) return fail(error, "PCF bitmaps cut short");
    // To most significant bit first, and each scan unit's bytes in that order:
    // X swaps the units over the whole block, across rows.
    std::vector<uint8_t> block(t.d + t.at, t.d + t.at + bitmap_size);
    if (!(t.format & 8))
        for (uint8_t& b : block) b = reversed(b);
    if (bool(t.format & 8) != bool(t.format & 4) && unit > 1)
        for (size_t u = 0; u + size_t(unit) <= block.size(); u += size_t(unit))
            std::reverse(block.begin() + long(u), block.begin() + long(u) + unit);
    const uint8_t* bitmaps = block.data();

    blank_glyphs(s, count);
    std::vector<uint8_t> row;
    int top = s->height - s->descent;
    for (size_t k = 0; k < count; k++) {
        const Metrics& m = metrics[k];
        Glyph& g = s->glyphs[k];
        g.advance = std::clamp(m.width, -max_side, max_side);
        int w = m.rsb - m.lsb, h = m.ascent + m.descent;
        if (w < 0 || h < 0 || w > max_side || h > max_side) return fail(error, "PCF glyph metrics out of range");
        g.box = Box{w, h, m.lsb, -m.descent, true};
        size_t bytes = size_t(w + 7) / 8, stride = (bytes + (size_t(1) << pad) - 1) & ~((size_t(1) << pad) - 1);
        if (offsets[k] > bitmap_size || stride * size_t(h) > bitmap_size - offsets[k])
            return fail(error, "PCF glyph bitmap out of its table");
        const uint8_t* src = bitmaps + offsets[k];
        row.resize(stride);
        for (int r = 0; r < h; r++) {
            memcpy(row.data(), src + size_t(r) * stride, stride);
            if (w % 8) row[bytes - 1] &= uint8_t(0xFF << (8 - w % 8));
            int y = top - (g.box.y + h) + r;
            if (y < 0 || y >= s->height) continue;
            place_row(*s, g.bits.data(), y, row.data(), bytes, g.box.x - s->xoff);
        }
    }
    return true;
}

// Each glyph's code from the two-byte encodings table.
bool read_encodings(Table t, GlyphSet* s, std::string* error) {
    t.at = 4;
    int min2 = t.i16(), max2 = t.i16(), min1 = t.i16(), max1 = t.i16();
    t.i16();  // the default character, also a property
    if (!t.ok || min2 < 0 || max2 < min2 || max2 > 255 || min1 < 0 || max1 < min1 || max1 > 255)
        return fail(error, "bad PCF encodings");
    for (int b1 = min1; b1 <= max1; b1++)
        for (int b2 = min2; b2 <= max2; b2++) {
            unsigned i = t.u16();
            if (!t.ok) return fail(error, "PCF encodings cut short");
            // A glyph of several codes keeps its first.
            if (i < s->glyphs.size() && s->glyphs[i].code < 0) s->glyphs[i].code = b1 << 8 | b2;
        }
    return true;
}

bool read_swidths(Table t, GlyphSet* s, std::string* error) {
    uint32_t k = t.u32();
    if (!t.ok || k != s->glyphs.size() || !t.need(size_t(k) * 4))
        return fail(error, "PCF swidths do not match the glyphs");
    for (Glyph& g : s->glyphs) {
        g.swidth = t.i32();
        // As BDF's own numbers go: a font's SWIDTH is some thousands.
        if (g.swidth < -100000000 || g.swidth > 100000000) return fail(error, "PCF swidth out of range");
    }
    return true;
}

bool read_names(Table t, GlyphSet* s, std::string* error) {
    uint32_t k = t.u32();
    if (!t.ok || k != s->glyphs.size() || !t.need(size_t(k) * 4 + 4))
        return fail(error, "PCF names do not match the glyphs");
    std::vector<uint32_t> at(k);
    for (uint32_t& a : at) a = t.u32();
    uint32_t size = t.u32();
    if (!t.ok || size > t.n - t.at) return fail(error, "PCF names cut short");
    for (size_t i = 0; i < k; i++)
        if (!string_at(t.d + t.at, size, at[i], &s->glyphs[i].name))
            return fail(error, "PCF name out of its table");
    return true;
}

}  // namespace

bool read_pcf(const uint8_t* d, size_t n, GlyphSet* out, std::string* error) {
    if (n < 8 || memcmp(d, "\1fcp", 4) != 0) return fail(error, "not a PCF font");
    Toc toc;
    if (!read_toc(d, n, &toc, error)) return false;
    GlyphSet s;
    Table t;
    if (toc.find(properties_table, &t) && !read_properties(t, &s, error)) return false;
    std::vector<Metrics> metrics;
    if (!toc.find(metrics_table, &t)) return fail(error, "PCF font without metrics");
    if (!read_metrics(t, &metrics, error)) return false;
    if (metrics.empty()) return fail(error, "PCF font without glyphs");
    if (metrics.size() > size_t(max_glyphs)) return fail(error, "PCF font too large");
    // The ink metrics are checked, not kept: a BDF of the font has none.
    std::vector<Metrics> ink;
    if (toc.find(ink_metrics_table, &t) && !read_metrics(t, &ink, error)) return false;
    if (!read_cell(toc, metrics, &s, error)) return false;
    if (metrics.size() > most_glyphs(s.glyph_bytes())) return too_large(error, "PCF font");
    if (!toc.find(bitmaps_table, &t)) return fail(error, "PCF font without bitmaps");
    if (!read_bitmaps(t, metrics, &s, error)) return false;
    if (toc.find(encodings_table, &t) && !read_encodings(t, &s, error)) return false;
    if (toc.find(swidths_table, &t) && !read_swidths(t, &s, error)) return false;
    if (toc.find(names_table, &t) && !read_names(t, &s, error)) return false;
    *out = std::move(s);
    return true;
}

// ---- The format ------------------------------------------------------------
namespace {

bool sniff(const uint8_t* d, size_t n, const std::string&) { return n >= 4 && memcmp(d, "\1fcp", 4) == 0; }

bool read(const uint8_t* d, size_t n, const ReadOptions&, GlyphSet* out, std::string* error) {
    return read_pcf(d, n, out, error);
}

bool fit(Fit*, std::string* error) {
    return fail(error, "PCF is read, not written: write BDF, which holds all of it, and bdftopcf makes the PCF");
}

bool write(const GlyphSet&, const Fit&, std::vector<uint8_t>*, std::string* error) {
    return fail(error, "PCF is read, not written");
}

}  // namespace

const FormatInfo pcf_format = {Format::pcf, "pcf", {}, "PCF", {}, nullptr, sniff, read, fit, write};

}  // namespace formats
