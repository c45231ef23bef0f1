// The Linux console's PSF1 (8 wide, 256 or 512 glyphs, a UCS-2 table) and
// PSF2 (any size and count, a UTF-8 table). A table entry lists a glyph's
// code points, then its sequences, each after a start mark, then an end mark.
#include <algorithm>

#include "internal.h"
#include "utf8.h"

namespace formats {

namespace {

// The two magics, as the file starts.
constexpr uint8_t psf1_magic[2] = {0x36, 0x04};
constexpr uint8_t psf2_magic[4] = {0x72, 0xB5, 0x4A, 0x86};

bool is_psf1(const uint8_t* d, size_t n) { return n >= 2 && memcmp(d, psf1_magic, 2) == 0; }
bool is_psf2(const uint8_t* d, size_t n) { return n >= 4 && memcmp(d, psf2_magic, 4) == 0; }

// The first single code point stands for the glyph's code. A sequence of
// one code point is a code point, listed before the sequences, as the
// writer puts them.
void codes_from_table(GlyphSet* s) {
    // The table's codes are Unicode, so the charset is named to match, even when not one entry
    // gave a glyph a code.
    s->registry = "ISO10646";
    s->encoding = "1";
    // Stable, so single code points keep the file's order among themselves: the loop below takes
    // the first, and a different order would change which code the glyph gets.
    for (Glyph& g : s->glyphs)
        std::stable_partition(g.unicode.begin(), g.unicode.end(),
                              [](const std::u32string& u) { return u.size() == 1; });
    for (Glyph& g : s->glyphs)
        for (const std::u32string& u : g.unicode)
            if (u.size() == 1) {
                g.code = int32_t(u[0]);
                break;
            }
}

// Adds a finished item (a code point or a sequence) to the entry.
void item(Glyph* g, std::u32string* cur) {
    // An empty item is dropped, so a start mark right after another, or an entry with nothing in
    // it, adds no empty string. The clear matters because a moved-from string has no promised
    // content.
    if (!cur->empty()) g->unicode.push_back(std::move(*cur));
    cur->clear();
}

// What a table's reader gives besides code points.
enum : int32_t { entry_end = -1, sequence_start = -2, table_broken = -3 };

// Each glyph's entry, a code point or mark at a time from next (which
// says why on table_broken).
template <class Next>
bool read_table(GlyphSet* s, Next next) {
    // Entries carry no glyph number: the n-th entry belongs to the n-th glyph, so exactly as many
    // are read as there are glyphs, and bytes after the last end mark are left alone.
    for (Glyph& g : s->glyphs) {
        std::u32string cur;
        bool sequence = false;
        for (int32_t v; (v = next()) != entry_end;) {
            if (v == table_broken) return false;
            if (v == sequence_start) {
                // A start mark also ends the sequence before it. The words 0041 FFFE 0065 0301
                // FFFE 0066 0302 FFFF give the three items 0041, 0065 0301 and 0066 0302.
                item(&g, &cur);
                sequence = true;
                continue;
            }
            cur += char32_t(v);
            // Before the first start mark each code point is an item of its own; after it they
            // gather in cur until the next mark, since the flag stays set to the end of the entry.
            if (!sequence) item(&g, &cur);
        }
        item(&g, &cur);
    }
    codes_from_table(s);
    return true;
}

bool read_psf1(const uint8_t* d, size_t n, GlyphSet* out, std::string* error) {
    // Reads bytes 2 and 3 unchecked: read_psf makes sure of four bytes before it calls here.
    int mode = d[2], height = d[3];
    if (height == 0) return fail(error, "PSF1 font with glyphs 0 rows high");
    size_t count = mode & 1 ? 512 : 256;
    if (n < 4 + count * height) return fail(error, "PSF1 font cut short in its glyphs");
    GlyphSet s;
    s.width = 8;
    s.height = height;
    // At 8 wide a row is one byte, so a glyph takes height bytes and the file's glyph block can be
    // copied in one go.
    memcpy(blank_glyphs(&s, count), d + 4, count * height);
    // Either bit announces the table; which of the two is set makes no difference to how it is
    // read.
    if (mode & 6) {
        size_t at = 4 + count * height;
        bool whole = read_table(&s, [&]() -> int32_t {
            // The comma drops fail's result after it has set the message, and the lambda returns
            // table_broken.
            if (at + 2 > n) return fail(error, "PSF1 Unicode table cut short"), table_broken;
            unsigned v = d[at] | d[at + 1] << 8;
            at += 2;
            return v == 0xFFFF ? entry_end : v == 0xFFFE ? sequence_start : int32_t(v);
        });
        if (!whole) return false;
    }
    *out = std::move(s);
    return true;
}

bool read_psf2(const uint8_t* d, size_t n, GlyphSet* out, std::string* error) {
    if (n < 32) return fail(error, "PSF2 header cut short");
    uint32_t headersize = le32(d + 8), flags = le32(d + 12), length = le32(d + 16), charsize = le32(d + 20),
             height = le32(d + 24), width = le32(d + 28);
    if (headersize < 32 || headersize > n) return fail(error, "PSF2 header size out of the file");
    if (width < 1 || height < 1 || width > uint32_t(max_side) || height > uint32_t(max_side))
        return fail(error, "PSF2 glyph size out of range");
    // Rows are padded to whole bytes: 12 wide and 24 high gives 2 bytes a row and a charsize of
    // 48.
    if (charsize != height * ((width + 7) / 8)) return fail(error, "PSF2 glyph size does not match its rows");
    if (length < 1) return fail(error, "PSF2 font without glyphs");
    // The count comes straight from the file, so it is bounded before blank_glyphs makes room for
    // that many.
    if (length > most_glyphs(charsize)) return too_large(error, "PSF2 font");
    // Summed in 64 bits, because length times charsize can pass 32 bits and a wrapped total could
    // seem to fit in the file.
    if (uint64_t(headersize) + uint64_t(length) * charsize > n)
        return fail(error, "PSF2 font cut short in its glyphs");
    GlyphSet s;
    s.width = int(width);
    s.height = int(height);
    // The glyphs lie as a set keeps them, one after another.
    uint8_t* bits = blank_glyphs(&s, length);
    memcpy(bits, d + headersize, size_t(length) * charsize);
    // The bits past the width carry nothing.
    if (width % 8)
        for (size_t r = 0; r < size_t(length) * height; r++)
            bits[r * s.stride() + s.stride() - 1] &= uint8_t(0xFF << (8 - width % 8));
    if (flags & 1) {
        size_t at = headersize + size_t(length) * charsize;
        bool whole = read_table(&s, [&]() -> int32_t {
            if (at >= n) return fail(error, "PSF2 Unicode table cut short"), table_broken;
            // FF and FE occur nowhere in UTF-8, so they serve as marks, and they must be looked
            // for before decode, which would take them as bad bytes.
            if (d[at] == 0xFF || d[at] == 0xFE) return d[at++] == 0xFF ? entry_end : sequence_start;
            char32_t v;
            if (!utf8::decode(d, n, &at, &v)) return fail(error, "PSF2 Unicode table: bad UTF-8"), table_broken;
            return int32_t(v);
        });
        if (!whole) return false;
    }
    *out = std::move(s);
    return true;
}

void put_utf8(std::vector<uint8_t>* out, char32_t c) {
    char b[4];
    out->insert(out->end(), b, b + utf8::encode(c, b));
}

bool has_table(const GlyphSet& s) {
    for (const Glyph& g : s.glyphs)
        if (!g.unicode.empty()) return true;
    return false;
}

}  // namespace

// The PSF1 magic is only two bytes long, but the header is four, hence the extra length check. A
// shorter file falls through to the last error.
bool read_psf(const uint8_t* d, size_t n, GlyphSet* out, std::string* error) {
    if (n >= 4 && is_psf1(d, n)) return read_psf1(d, n, out, error);
    if (is_psf2(d, n)) return read_psf2(d, n, out, error);
    return fail(error, "not a PSF font");
}

// Expects a set that fit_psf1 has shaped: 8 wide, at most 255 rows, 256 or 512 glyphs, code points
// below FFFE. Nothing is checked here; a height of 256 would be stored as 0.
void write_psf1(const GlyphSet& s, std::vector<uint8_t>* out) {
    bool table = has_table(s), sequences = false;
    for (const Glyph& g : s.glyphs)
        for (const std::u32string& u : g.unicode) sequences |= u.size() > 1;
    out->assign(psf1_magic, psf1_magic + 2);
    // kbd takes a table with sequences as mode 4 alone, and refuses 6.
    out->push_back(uint8_t((s.glyphs.size() == 512) | (sequences ? 4 : table ? 2 : 0)));
    out->push_back(uint8_t(s.height));
    for (const Glyph& g : s.glyphs) out->insert(out->end(), g.bits.begin(), g.bits.end());
    if (!table) return;
    auto word = [out](unsigned v) {
        out->push_back(uint8_t(v));
        out->push_back(uint8_t(v >> 8));
    };
    for (const Glyph& g : s.glyphs) {
        for (const std::u32string& u : g.unicode) {
            // A lone code point gets no mark, so it has to stand before the sequences in the list:
            // after one, read_table would take it as part of that sequence.
            if (u.size() > 1) word(0xFFFE);
            for (char32_t c : u) word(unsigned(c));
        }
        // Written for a glyph without codes too, since entries are matched to glyphs by position
        // alone.
        word(0xFFFF);
    }
}

void write_psf2(const GlyphSet& s, std::vector<uint8_t>* out) {
    bool table = has_table(s);
    out->assign(psf2_magic, psf2_magic + 4);
    put_le32(out, 0);
    put_le32(out, 32);
    put_le32(out, table);
    put_le32(out, uint32_t(s.glyphs.size()));
    // Must equal height times the bytes of a row, or read_psf2 refuses the file.
    put_le32(out, uint32_t(s.glyph_bytes()));
    put_le32(out, uint32_t(s.height));
    put_le32(out, uint32_t(s.width));
    // Four bytes a glyph is a guess, enough for one three-byte code point and its end mark; longer
    // entries just make the vector grow.
    out->reserve(32 + s.glyphs.size() * (s.glyph_bytes() + (table ? 4 : 0)));
    for (const Glyph& g : s.glyphs) out->insert(out->end(), g.bits.begin(), g.bits.end());
    if (!table) return;
    for (const Glyph& g : s.glyphs) {
        for (const std::u32string& u : g.unicode) {
            if (u.size() > 1) out->push_back(0xFE);
            for (char32_t c : u) put_utf8(out, c);
        }
        out->push_back(0xFF);
    }
}

// ---- The two formats ---------------------------------------------------------
namespace {

bool sniff1(const uint8_t* d, size_t n, const std::string&) { return is_psf1(d, n); }
bool sniff2(const uint8_t* d, size_t n, const std::string&) { return is_psf2(d, n); }

bool read(const uint8_t* d, size_t n, const ReadOptions&, GlyphSet* out, std::string* error) {
    return read_psf(d, n, out, error);
}

// The Unicode table a PSF gets: the glyph's own, or its code when that is Unicode.
void table_from_codes(GlyphSet* s) {
    // Only a glyph with no entry is given one, so a table that was read in is kept as it is.
    for (Glyph& g : s->glyphs)
        if (g.unicode.empty() && g.code >= 0 && s->unicode_codes())
            g.unicode.push_back(std::u32string(1, char32_t(g.code)));
}

// Sets each code anew from the table, as reading the written file would: a glyph with only
// sequences ends with -1, and a set with no entries at all loses its charset name.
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

size_t utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// The bytes a fitted PSF takes.
size_t psf_bytes(const GlyphSet& s, bool one) {
    bool table = false;
    // Has to follow write_psf1 and write_psf2 byte for byte. A PSF1 of 256 glyphs 16 rows high
    // takes 4 + 4096 = 4100 bytes; one code point in each entry adds 256 times 4, which makes
    // 5124.
    size_t n = (one ? 4 : 32) + s.glyphs.size() * s.glyph_bytes(), t = 0;
    for (const Glyph& g : s.glyphs) {
        table |= !g.unicode.empty();
        for (const std::u32string& u : g.unicode) {
            t += (u.size() > 1) * (one ? 2 : 1);
            for (char32_t c : u) t += one ? 2 : utf8_length(c);
        }
        t += one ? 2 : 1;
    }
    // The end marks were counted for every glyph, but they are written only if some glyph has an
    // entry.
    return n + (table ? t : 0);
}

// PSF1's fixed width, counts and UCS-2 table.
void fit_psf1(Fit* f) {
    GlyphSet& m = f->m;
    if (m.width != 8) {
        f->add(Loss::size_changed, long(m.glyphs.size()),
               "glyphs of " + size_text(m.width, m.height) + " are cut or padded to 8 wide (PSF1 holds 8)");
        reshape(&m, 8, std::min(m.height, 255));
    } else if (m.height > 255) {
        f->add(Loss::size_changed, long(m.glyphs.size()), "glyphs are cut to 255 rows (PSF1 holds 255)");
        reshape(&m, 8, 255);
    }
    // 300 glyphs go up to 512 with 212 blanks, while 600 are cut to 512, so only a set of more
    // than 512 loses any.
    size_t cap = m.glyphs.size() <= 256 ? 256 : 512;
    if (m.glyphs.size() > cap) {
        f->add(Loss::glyphs_dropped, long(m.glyphs.size() - cap),
               "glyphs past the first 512 are left out (PSF1 holds 512)");
        m.glyphs.resize(cap);
    }
    f->add(Loss::glyphs_padded, long(cap - m.glyphs.size()),
           "blank glyphs are added to make " + std::to_string(cap) + " (PSF1 holds 256 or 512)");
    blank_glyphs(&m, cap);
    long seq = 0;
    auto wide = [](const std::u32string& u) {
        // FFFE and FFFF are the table's own marks, and higher values do not fit in two bytes. One
        // such code point drops its whole sequence.
        for (char32_t c : u)
            if (c >= 0xFFFE) return true;
        return false;
    };
    for (Glyph& g : m.glyphs) {
        size_t before = g.unicode.size();
        g.unicode.erase(std::remove_if(g.unicode.begin(), g.unicode.end(), wide), g.unicode.end());
        seq += long(before - g.unicode.size());
    }
    f->add(Loss::sequences_dropped, seq, "code points or sequences past U+FFFD are left out (PSF1 holds UCS-2)");
}

template <bool one>
bool fit(Fit* f, std::string*) {
    GlyphSet& m = f->m;
    // Copied before to_unicode, which is handed the set and may change it, so that the later
    // message can name the charset the font came with.
    std::string charset = m.registry, who = f->who;
    f->add(Loss::codes_dropped, to_unicode(&m),
           "glyphs lose their codes, which have no Unicode (" + who + " holds Unicode only)");
    // Comes after to_unicode, because codes become entries only when the set's codes are Unicode.
    // The glyphs counted next still have a code but got no entry.
    table_from_codes(&m);
    long lost = 0;
    for (const Glyph& g : m.glyphs) lost += g.code >= 0 && g.unicode.empty();
    f->add(Loss::codes_dropped, lost, no_charset_loss(charset, who));
    widths_lost(f);
    plain_losses(f, false);
    for (Glyph& g : m.glyphs) g.name.clear(), g.swidth = unset, g.box = Box(), g.alt_code = -1;
    // Before codes_from_tables and psf_bytes: it drops code points a glyph's code might come from,
    // and changes the glyph count and size that the total is made of.
    if (one) fit_psf1(f);
    codes_from_tables(&m);
    no_advance(&m);
    // Said, not refused: a PSF is for more than the console.
    size_t bytes = psf_bytes(m, one);
    // The size counted is the whole file's, header and table included; 0 stands for no loss.
    f->add(Loss::console_bytes, bytes > 65536 ? long(bytes) : 0,
           "bytes: the console loads fonts of up to 65536 (setfont refuses it)");
    f->add(Loss::console_glyphs, m.glyphs.size() > 512 ? long(m.glyphs.size()) : 0,
           "glyphs: the console holds up to 512 (setfont refuses it)");
    f->add(Loss::console_width, m.width > 32 ? m.width : 0,
           "pixels wide: the console takes glyphs of up to 32 (setfont refuses it)");
    return true;
}

bool write1(const GlyphSet& s, const Fit&, std::vector<uint8_t>* out, std::string*) {
    write_psf1(s, out);
    return true;
}
bool write2(const GlyphSet& s, const Fit&, std::vector<uint8_t>* out, std::string*) {
    write_psf2(s, out);
    return true;
}

}  // namespace

// .psf asks for PSF2, which holds any set.
const FormatInfo psf1_format = {Format::psf1, "psf1", {}, "PSF1", {}, nullptr, sniff1, read, fit<true>, write1};
// Both formats share one read, which goes by the magic, so the file's name does not decide how it
// is read.
const FormatInfo psf2_format = {Format::psf2, "psf2", {"psf"}, "PSF2", {".psf"}, nullptr, sniff2, read, fit<false>, write2};

}  // namespace formats
