// Finding a file's format, and fitting a set to what a target holds before
// it is written: every loss is said first, and every file is read back.
#include <algorithm>
#include <cctype>

#include "internal.h"

namespace formats {

int32_t libfont_code(const LibFont& kind, int k);

namespace {

bool starts(const uint8_t* d, size_t n, const char* s) {
    size_t m = strlen(s);
    return n >= m && memcmp(d, s, m) == 0;
}

bool looks_hex(const uint8_t* d, size_t n) {
    size_t k = 0;
    while (k < n && k < 9 && hexval(char(d[k])) >= 0) k++;
    return k >= 1 && k < n && d[k] == ':';
}

Format detect_plain(const uint8_t* d, size_t n, const std::string& name) {
    int w, h;
    if (glyphset_records(d, n, &w, &h) > 0) return Format::glyphset;
    if (n >= 2 && d[0] == 0x36 && d[1] == 0x04) return Format::psf1;
    if (starts(d, n, "\x72\xB5\x4A\x86")) return Format::psf2;
    if (starts(d, n, "\x89PNG\r\n\x1A\n")) return Format::sheet;
    if (starts(d, n, "STARTFONT") || starts(d, n, "COMMENT")) return Format::bdf;
    if (looks_hex(d, n)) return Format::hex;
    const LibFont* k = libfont_for_name(name);
    if (k && n == size_t(k->width + 7) / 8 * k->height * k->count) return Format::libfont;
    return Format::none;
}

std::string lower(std::string s) {
    for (char& c : s) c = char(tolower((unsigned char)c));
    return s;
}

bool ends(const std::string& s, const char* tail) {
    size_t m = strlen(tail);
    return s.size() >= m && s.compare(s.size() - m, m, tail) == 0;
}

// The glyph's pixels on a cell of w x h, cut or padded at the right and bottom.
void reshape(GlyphSet* s, int w, int h) {
    if (w == s->width && h == s->height) return;
    GlyphSet to;
    to.width = w;
    to.height = h;
    for (Glyph& g : s->glyphs) {
        Glyph n = blank(to);
        for (int y = 0; y < std::min(h, s->height); y++)
            for (int x = 0; x < std::min(w, s->width); x++)
                if (ink(*s, g, x, y)) set_ink(to, n, x, y);
        g.bits = std::move(n.bits);
    }
    s->width = w;
    s->height = h;
}

// The rightmost ink column + 1.
int ink_width(const GlyphSet& s, const Glyph& g) {
    int w = 0;
    for (int y = 0; y < s.height; y++)
        for (int x = s.width - 1; x >= w; x--)
            if (ink(s, g, x, y)) {
                w = x + 1;
                break;
            }
    return w;
}

int advance_of(const GlyphSet& s, const Glyph& g) { return g.advance > 0 ? g.advance : s.width; }

void add(std::vector<Loss>* ls, Loss::Kind k, long count, const std::string& text) {
    if (count > 0) ls->push_back({k, count, std::to_string(count) + " " + text});
}

std::string size_text(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// Codes in another charset become Unicode where it has them; the count of
// those that do not.
long to_unicode(GlyphSet* s) {
    if (s->registry.empty() || s->unicode_codes()) return 0;
    std::vector<int32_t> u;
    if (!unicode_codes(*s, &u)) return 0;
    long lost = 0;
    for (size_t k = 0; k < s->glyphs.size(); k++) {
        lost += s->glyphs[k].code >= 0 && u[k] < 0;
        s->glyphs[k].code = u[k];
    }
    s->registry = "ISO10646";
    s->encoding = "1";
    return lost;
}

// The Unicode table a PSF gets: the glyph's own, or its code when that is Unicode.
void table_from_codes(GlyphSet* s) {
    for (Glyph& g : s->glyphs)
        if (g.unicode.empty() && g.code >= 0 && s->unicode_codes())
            g.unicode.push_back(std::u32string(1, char32_t(g.code)));
}

// Glyphs whose table entry says more than their one code.
long extra_unicode(const GlyphSet& s) {
    long n = 0;
    for (const Glyph& g : s.glyphs)
        n += g.unicode.size() > 1 ||
             (g.unicode.size() == 1 && (g.unicode[0].size() != 1 || int32_t(g.unicode[0][0]) != g.code));
    return n;
}

void strip_extras(GlyphSet* s) {
    for (Glyph& g : s->glyphs) {
        g.unicode.clear();
        g.name.clear();
    }
}

void codes_from_tables(GlyphSet* s) {
    bool table = false;
    for (Glyph& g : s->glyphs) {
        g.code = -1;
        for (const std::u32string& u : g.unicode)
            if (u.size() == 1) {
                g.code = int32_t(u[0]);
                break;
            }
        table |= !g.unicode.empty();
    }
    s->registry = table ? "ISO10646" : "";
    s->encoding = table ? "1" : "";
}

const char* holder(Format f) {
    switch (f) {
    case Format::glyphset: return "the glyph-set file";
    case Format::bdf: return "BDF";
    case Format::psf1: return "PSF1";
    case Format::psf2: return "PSF2";
    case Format::hex: return ".hex";
    case Format::sheet: return "a PNG sheet";
    case Format::libfont: return "the library's font file";
    default: return "this format";
    }
}

// A run of count codes from first, each a 32-bit number.
bool code_run(int32_t first, size_t count, std::string* error) {
    if (uint64_t(first) + count - 1 <= 0x7FFFFFFF) return true;
    return fail(error, std::to_string(count) + " codes from " + std::to_string(first) + " on pass 2147483647");
}

// What the target holds of in, as the target's own reader will give it
// back, and what that loses. first and columns: a sheet's layout.
bool fit(GlyphSet m, Format f, const WriteOptions& o, GlyphSet* meant, std::vector<Loss>* ls, int32_t* first,
         std::string* error) {
    ls->clear();
    if (m.glyphs.empty() || m.width < 1 || m.height < 1) return fail(error, "the set has no glyphs");
    const GlyphSet& in = m;  // as it came, up to the first change below
    for (Glyph& g : m.glyphs) g.bits.resize(m.glyph_bytes(), 0);
    long coded = 0;
    for (const Glyph& g : m.glyphs) coded += g.code >= 0;
    auto no_codes = [&](GlyphSet* s) {
        for (Glyph& g : s->glyphs) g.code = -1;
        s->registry.clear();
        s->encoding.clear();
    };
    auto no_advance = [&](GlyphSet* s) {
        for (Glyph& g : s->glyphs) g.advance = 0;
    };
    std::string who = holder(f);
    switch (f) {
    case Format::glyphset:
        if (m.width > 300 || m.height > 300)
            return fail(error, "the glyph-set file holds glyphs up to 300x300");
        add(ls, Loss::codes_dropped, coded, "glyphs lose their codes (" + who + " holds none)");
        no_codes(&m);
        no_advance(&m);
        strip_extras(&m);
        break;
    case Format::bdf:
        add(ls, Loss::unicode_dropped, extra_unicode(m),
            "glyphs lose Unicode table entries past their code (BDF holds one code a glyph)");
        strip_extras(&m);
        for (Glyph& g : m.glyphs) g.advance = advance_of(m, g);
        break;
    case Format::psf1:
    case Format::psf2: {
        std::string charset = m.registry;
        add(ls, Loss::codes_dropped, to_unicode(&m),
            "glyphs lose their codes, which have no Unicode (" + who + " holds Unicode only)");
        table_from_codes(&m);
        long lost = 0;
        for (const Glyph& g : m.glyphs) lost += g.code >= 0 && g.unicode.empty();
        add(ls, Loss::codes_dropped, lost,
            "glyphs lose their codes (" + who + " holds Unicode only, and " +
                (charset.empty() ? std::string("the set's codes name no charset") : charset) + " is not)");
        if (f == Format::psf1) {
            if (m.width != 8) {
                add(ls, Loss::size_changed, long(m.glyphs.size()),
                    "glyphs of " + size_text(m.width, m.height) +
                        " are cut or padded to 8 wide (PSF1 holds 8)");
                reshape(&m, 8, std::min(m.height, 255));
            } else if (m.height > 255) {
                add(ls, Loss::size_changed, long(m.glyphs.size()),
                    "glyphs are cut to 255 rows (PSF1 holds 255)");
                reshape(&m, 8, 255);
            }
            size_t cap = m.glyphs.size() <= 256 ? 256 : 512;
            if (m.glyphs.size() > cap) {
                add(ls, Loss::glyphs_dropped, long(m.glyphs.size() - cap),
                    "glyphs past the first 512 are left out (PSF1 holds 512)");
                m.glyphs.resize(cap);
            }
            add(ls, Loss::glyphs_padded, long(cap - m.glyphs.size()),
                "blank glyphs are added to make " + std::to_string(cap) + " (PSF1 holds 256 or 512)");
            m.glyphs.resize(cap, blank(m));
            long seq = 0;
            for (Glyph& g : m.glyphs) {
                auto wide = [](const std::u32string& u) {
                    for (char32_t c : u)
                        if (c >= 0xFFFE) return true;
                    return false;
                };
                size_t before = g.unicode.size();
                g.unicode.erase(std::remove_if(g.unicode.begin(), g.unicode.end(), wide), g.unicode.end());
                seq += long(before - g.unicode.size());
            }
            add(ls, Loss::sequences_dropped, seq,
                "code points or sequences past U+FFFD are left out (PSF1 holds UCS-2)");
        }
        codes_from_tables(&m);
        no_advance(&m);
        for (Glyph& g : m.glyphs) g.name.clear();
        break;
    }
    case Format::hex: {
        if (m.height != 16 || m.width > 32) {
            int w = std::min(m.width, 32);
            add(ls, Loss::size_changed, long(m.glyphs.size()),
                "glyphs of " + size_text(m.width, m.height) + " are cut or padded to " + size_text(w, 16) +
                    " (.hex holds 16 rows of up to 32)");
            reshape(&m, w, 16);
        }
        long unmapped = to_unicode(&m);
        add(ls, Loss::codes_dropped, unmapped,
            "glyphs lose their codes, which have no Unicode (.hex holds Unicode only)");
        coded -= unmapped;
        if (!m.unicode_codes() && coded > 0 && !m.registry.empty()) {
            add(ls, Loss::codes_dropped, coded,
                "glyphs lose their " + m.registry + " codes (.hex holds Unicode only)");
            no_codes(&m);
            coded = 0;
        }
        add(ls, Loss::unicode_dropped, extra_unicode(m),
            "glyphs lose Unicode table entries past their code (.hex holds one code a glyph)");
        strip_extras(&m);
        if (coded == 0) {
            // A set without codes is numbered, from --first or 0.
            int32_t c = o.first >= 0 ? o.first : 0;
            if (!code_run(c, m.glyphs.size(), error)) return false;
            for (size_t k = 0; k < m.glyphs.size(); k++) m.glyphs[k].code = int32_t(c + int64_t(k));
        } else {
            add(ls, Loss::uncoded_dropped, long(m.glyphs.size()) - coded,
                "glyphs without a code are left out (.hex holds coded glyphs only)");
            m.glyphs.erase(
                std::remove_if(m.glyphs.begin(), m.glyphs.end(), [](const Glyph& g) { return g.code < 0; }),
                m.glyphs.end());
            if (m.glyphs.empty()) return fail(error, "no glyph has a code to write in .hex");
        }
        // Each glyph 8, 16, 24 or 32 wide: its own width, or its ink's if wider.
        int widest = 8;
        for (Glyph& g : m.glyphs) {
            int w = std::max(std::min(advance_of(m, g), m.width), ink_width(m, g));
            g.advance = std::max(8, (w + 7) / 8 * 8);
            widest = std::max(widest, g.advance);
        }
        reshape(&m, widest, 16);
        m.registry = "ISO10646";
        m.encoding = "1";
        break;
    }
    case Format::sheet: {
        add(ls, Loss::unicode_dropped, extra_unicode(m),
            "glyphs lose Unicode table entries past their code (a sheet holds one code a glyph)");
        bool run = coded == long(m.glyphs.size());
        for (size_t k = 0; run && k < m.glyphs.size(); k++)
            run = int64_t(m.glyphs[k].code) == int64_t(m.glyphs[0].code) + int64_t(k);
        *first = o.first >= 0 ? o.first : run ? m.glyphs[0].code : -1;
        if (*first >= 0 && !code_run(*first, m.glyphs.size(), error)) return false;
        // No larger than the sheet reader takes.
        uint64_t columns = uint64_t(std::max(1, o.columns)), rows = (m.glyphs.size() + columns - 1) / columns;
        uint64_t w = columns * uint64_t(m.width), h = rows * uint64_t(m.height);
        if (w > 65536 || h > 65536 || w * h > uint64_t(1) << 26)
            return fail(error, "a sheet of " + std::to_string(w) + "x" + std::to_string(h) +
                                   " pixels is past what a PNG sheet holds (65536 a side, 67108864 in all)");
        long moved = 0;
        for (size_t k = 0; k < m.glyphs.size(); k++) {
            int32_t c = *first >= 0 ? *first + int32_t(k) : -1;
            moved += m.glyphs[k].code >= 0 && m.glyphs[k].code != c;
            m.glyphs[k].code = c;
        }
        add(ls, *first >= 0 ? Loss::codes_renumbered : Loss::codes_dropped, moved,
            *first >= 0 ? "glyphs get other codes (a sheet holds a run of codes from its first)"
                        : "glyphs lose their codes (a sheet holds only a run of codes; give --first)");
        strip_extras(&m);
        no_advance(&m);
        m.registry = *first >= 0 ? "ISO10646" : "";
        m.encoding = *first >= 0 ? "1" : "";
        break;
    }
    case Format::libfont: {
        const LibFont* k = libfont_for_name(o.name);
        if (!k)
            return fail(
                error,
                "the library's font files are HANKOP.FNT, HGRKOP.FNT, KSSKOP.FNT, ENGKOP.FNT and EGRKOP.FNT");
        if (m.width != k->width || m.height != k->height) {
            add(ls, Loss::size_changed, long(m.glyphs.size()),
                "glyphs of " + size_text(m.width, m.height) + " are cut or padded to " +
                    size_text(k->width, k->height) + " (" + k->name + " holds " +
                    size_text(k->width, k->height) + ")");
            reshape(&m, k->width, k->height);
        }
        size_t cap = size_t(k->count);
        if (m.glyphs.size() > cap) {
            add(ls, Loss::glyphs_dropped, long(m.glyphs.size() - cap),
                "glyphs past the first " + std::to_string(cap) + " are left out (" + k->name + " holds " +
                    std::to_string(cap) + ")");
            m.glyphs.resize(cap);
        }
        add(ls, Loss::glyphs_padded, long(cap - m.glyphs.size()),
            "blank glyphs are added to make " + std::to_string(cap) + " (" + k->name + " holds " +
                std::to_string(cap) + ")");
        m.glyphs.resize(cap, blank(m));
        long moved = 0;
        for (size_t i = 0; i < cap; i++) {
            int32_t c = libfont_code(*k, int(i));
            moved += m.glyphs[i].code >= 0 && (m.glyphs[i].code != c || in.registry != "JOHAB");
            m.glyphs[i].code = c;
        }
        add(ls, Loss::codes_renumbered, moved,
            std::string("glyphs take the code of their place (") + k->name + " holds no codes of its own)");
        strip_extras(&m);
        no_advance(&m);
        m.registry = libfont_code(*k, 0) >= 0 ? "JOHAB" : "";
        m.encoding = libfont_code(*k, 0) >= 0 ? "0" : "";
        break;
    }
    default: return fail(error, "no writer for that format");
    }
    *meant = std::move(m);
    return true;
}

// Glyph by glyph: the file read back against what was meant.
bool same(const GlyphSet& a, const GlyphSet& b, std::string* error) {
    if (a.width != b.width || a.height != b.height)
        return fail(error, "the file reads back as " + size_text(b.width, b.height) + " glyphs, not " +
                               size_text(a.width, a.height));
    if (a.glyphs.size() != b.glyphs.size())
        return fail(error, "the file reads back with " + std::to_string(b.glyphs.size()) + " glyphs, not " +
                               std::to_string(a.glyphs.size()));
    for (size_t k = 0; k < a.glyphs.size(); k++) {
        const Glyph &x = a.glyphs[k], &y = b.glyphs[k];
        if (x.bits != y.bits || x.code != y.code || advance_of(a, x) != advance_of(b, y) ||
            x.unicode != y.unicode)
            return fail(error, "glyph " + std::to_string(k + 1) + " reads back differently from the file");
    }
    return true;
}

}  // namespace

bool is_gzip(const uint8_t* d, size_t n) { return n >= 3 && d[0] == 0x1F && d[1] == 0x8B && d[2] == 8; }

Format detect(const uint8_t* d, size_t n, const std::string& name) {
    if (is_gzip(d, n)) {
        std::vector<uint8_t> plain;
        if (!gunzip(d, n, &plain, nullptr)) return Format::none;
        return detect_plain(plain.data(), plain.size(), name);
    }
    return detect_plain(d, n, name);
}

bool read_as(Format f, const uint8_t* d, size_t n, const ReadOptions& o, GlyphSet* out, std::string* error) {
    switch (f) {
    case Format::glyphset: return read_glyphset(d, n, out, error);
    case Format::bdf: return read_bdf(d, n, out, error);
    case Format::psf1:
    case Format::psf2: return read_psf(d, n, out, error);
    case Format::hex: return read_hex(d, n, out, error);
    case Format::sheet: return read_sheet(d, n, o, out, error);
    case Format::libfont: {
        const LibFont* k = libfont_for_name(o.name);
        if (!k) return fail(error, "not one of the library's font files");
        return read_libfont(*k, d, n, out, error);
    }
    default: return fail(error, "no reader for that format");
    }
}

bool read_any(const uint8_t* d, size_t n, const ReadOptions& o, GlyphSet* out, std::string* error,
              Format* found) {
    std::vector<uint8_t> plain;
    // A valid glyph-set file is one, whatever else its bytes might be.
    if (!(glyphset_records(d, n, nullptr, nullptr) > 0) && is_gzip(d, n)) {
        if (!gunzip(d, n, &plain, error)) return false;
        d = plain.data();
        n = plain.size();
    }
    Format f = detect_plain(d, n, o.name);
    if (found) *found = f;
    if (f == Format::none) return fail(error, "not a font file of any format this program reads");
    return read_as(f, d, n, o, out, error);
}

std::vector<Loss> losses(const GlyphSet& in, Format f, const WriteOptions& o) {
    GlyphSet meant;
    std::vector<Loss> ls;
    int32_t first;
    fit(in, f, o, &meant, &ls, &first, nullptr);
    return ls;
}

bool encode(GlyphSet in, Format f, const WriteOptions& o, Encoded* out, std::string* error,
            std::vector<Loss>* lost) {
    std::vector<Loss> ls;
    int32_t first = -1;
    out->format = f;
    out->name = o.name;
    if (!fit(std::move(in), f, o, &out->meant, &ls, &first, error)) return false;
    if (lost) *lost = ls;
    const GlyphSet& meant = out->meant;
    std::vector<uint8_t> bytes;
    switch (f) {
    case Format::glyphset: write_glyphset(meant, &bytes); break;
    case Format::bdf: write_bdf(meant, &bytes); break;
    case Format::psf1: write_psf1(meant, &bytes); break;
    case Format::psf2: write_psf2(meant, &bytes); break;
    case Format::hex: write_hex(meant, &bytes); break;
    case Format::sheet:
        if (!write_sheet(meant, std::max(1, o.columns), first, &bytes))
            return fail(error, "the PNG sheet cannot be made");
        break;
    case Format::libfont: write_libfont(*libfont_for_name(o.name), meant, &bytes); break;
    default: return fail(error, "no writer for that format");
    }
    if (ends(lower(o.name), ".gz")) {
        if (!gzip(bytes, &out->bytes)) return fail(error, "gzip failed");
        out->plain = std::move(bytes);
    } else {
        out->bytes = std::move(bytes);
        out->plain.clear();
    }
    return true;
}

bool verify(const Encoded& e, std::string* error) {
    const std::vector<uint8_t>* plain = &e.bytes;
    if (!e.plain.empty()) {
        std::vector<uint8_t> again;
        if (!gunzip(e.bytes.data(), e.bytes.size(), &again, nullptr) || again != e.plain)
            return fail(error, "the gzip file does not unpack to what was packed");
        plain = &e.plain;
    }
    GlyphSet back;
    ReadOptions ro;
    ro.name = e.name;
    std::string why;
    if (!read_as(e.format, plain->data(), plain->size(), ro, &back, &why))
        return fail(error, "the written file does not read back: " + why);
    return same(e.meant, back, error);
}

bool write(GlyphSet in, Format f, const WriteOptions& o, std::vector<uint8_t>* out, std::string* error,
           std::vector<Loss>* lost) {
    Encoded e;
    if (!encode(std::move(in), f, o, &e, error, lost) || !verify(e, error)) return false;
    *out = std::move(e.bytes);
    return true;
}

Format format_for_name(const std::string& name) {
    std::string s = lower(name);
    if (ends(s, ".gz")) s.resize(s.size() - 3);
    if (ends(s, ".bdf")) return Format::bdf;
    if (ends(s, ".psf")) return Format::psf2;
    if (ends(s, ".hex")) return Format::hex;
    if (ends(s, ".png")) return Format::sheet;
    if (libfont_for_name(s)) return Format::libfont;
    return Format::none;
}

Format format_from_word(const std::string& word) {
    std::string w = lower(word);
    if (w == "glyphset") return Format::glyphset;
    if (w == "bdf") return Format::bdf;
    if (w == "psf" || w == "psf2") return Format::psf2;
    if (w == "psf1") return Format::psf1;
    if (w == "hex") return Format::hex;
    if (w == "png" || w == "sheet") return Format::sheet;
    if (w == "fnt") return Format::libfont;
    return Format::none;
}

const char* format_word(Format f) {
    switch (f) {
    case Format::glyphset: return "glyphset";
    case Format::bdf: return "bdf";
    case Format::psf1: return "psf1";
    case Format::psf2: return "psf2";
    case Format::hex: return "hex";
    case Format::sheet: return "png";
    case Format::libfont: return "fnt";
    default: return "none";
    }
}

}  // namespace formats
