// Finding a file's format, and fitting a set to what a target holds before
// it is written: every loss is said first, and every file is read back.
// Each format says in its own file what it is; here they are looped over.
#include <algorithm>

#include "ascii.h"
#include "internal.h"

namespace formats {

namespace {

// The list, in the order detection tries them: a glyph-set file is one
// whatever else its bytes might be; the library's font files, known by
// name and size alone, come last.
const FormatInfo* const all_formats[] = {&glyphset_format, &psf1_format, &psf2_format,  &sheet_format,
                                         &bdf_format,      &pcf_format,  &hex_format,  &otb_format,   &ttf_format,
                                         &woff2_format,    &c_format,    &gfx_format,   &lvgl_format,
                                         &c_hangul_format, &libfont_format};

// Asks each format in the list's order and takes the first that claims the bytes. It does not
// unpack: a gzip file has to be opened by the caller first.
Format detect_plain(const uint8_t* d, size_t n, const std::string& name) {
    for (const FormatInfo* f : all_formats)
        if (f->sniff(d, n, name)) return f->format;
    return Format::none;
}

// The size is tested first, as s.size() - m would wrap round for a name shorter than the tail.
// Case counts, so callers lower the name beforehand.
bool ends(const std::string& s, const char* tail) {
    size_t m = strlen(tail);
    return s.size() >= m && s.compare(s.size() - m, m, tail) == 0;
}

// What the target holds of in, as the target's own reader will give it
// back, and what that loses.
bool fit(GlyphSet m, Format f, const WriteOptions& o, Fit* out, std::vector<Loss>* ls, std::string* error) {
    ls->clear();
    const FormatInfo* info = format_info(f);
    if (!info) return fail(error, "no writer for that format");
    if (m.glyphs.empty() || m.width < 1 || m.height < 1) return fail(error, "the set has no glyphs");
    // Taken before the numbering below, which puts ISO10646 into the set's own registry: this one
    // stays as the font came.
    out->registry = m.registry;
    // The options and the loss list are kept by pointer, so both must outlive the Fit.
    out->o = &o;
    out->ls = ls;
    out->coded = 0;
    for (Glyph& g : m.glyphs) {
        // Pixels too few are filled up with blank bytes and too many are cut, so each glyph holds
        // a full cell from here on.
        g.bits.resize(m.glyph_bytes(), 0);
        out->coded += g.code >= 0;
    }
    // A font of such a format that finds no glyph by its code is of no
    // use (pcf2bdf refuses it): a set without codes is numbered for it.
    if (out->coded == 0 && info->by_code) {
        if (!number_glyphs(&m, o.first, error)) return false;
        out->coded = long(m.glyphs.size());
    }
    out->first = -1;
    out->who = info->holder;
    out->m = std::move(m);
    return info->fit(out, error);
}

// Advances are compared as they take effect: in a cell 8 wide, an unset advance equals one of 8. A
// box's numbers count only where both boxes are known.
bool same_glyph(const GlyphSet& a, const Glyph& x, const GlyphSet& b, const Glyph& y) {
    return x.bits == y.bits && x.code == y.code && x.alt_code == y.alt_code && advance_of(a, x) == advance_of(b, y) &&
           x.swidth == y.swidth && x.name == y.name && x.box.known == y.box.known &&
           (!x.box.known || (x.box.w == y.box.w && x.box.h == y.box.h && x.box.x == y.box.x && x.box.y == y.box.y)) &&
           x.unicode == y.unicode;
}

// The file read back (b, of count glyphs) against what was meant: its
// size, its count, then the first glyph that differs (differs, or -1).
bool same_as_meant(const GlyphSet& a, const GlyphSet& b, size_t count, long differs, std::string* error) {
    if (a.width != b.width || a.height != b.height)
        return fail(error, "the file reads back as " + size_text(b.width, b.height) + " glyphs, not " +
                               size_text(a.width, a.height));
    // Asked before differs, so a file with a glyph too many is told by its count, though Check
    // marks that glyph as different too.
    if (a.glyphs.size() != count)
        return fail(error, "the file reads back with " + std::to_string(count) + " glyphs, not " +
                               std::to_string(a.glyphs.size()));
    // differs counts from 0, the message from 1.
    if (differs >= 0)
        return fail(error, "glyph " + std::to_string(differs + 1) + " reads back differently from the file");
    return true;
}

}  // namespace

// Null for a format that is not in the list, so the result needs a test before use.
const FormatInfo* format_info(Format f) {
    for (const FormatInfo* i : all_formats)
        if (i->format == f) return i;
    return nullptr;
}

// Moves every glyph's ink by dx, dy into a cell of w by h and returns how many glyphs lost ink at
// an edge. Advances stay as they are, so a glyph with none set takes the new width through
// advance_of.
long reshape(GlyphSet* s, int w, int h, int dx, int dy) {
    if (w == s->width && h == s->height && dx == 0 && dy == 0) return 0;
    // The new pixels in one store, handed out once all are moved.
    size_t stride = size_t(w + 7) / 8;
    // The loop below only sets bits, so it counts on the store giving out blank cells.
    PixelStore store(stride * size_t(h));
    store.reserve(s->glyphs.size());
    long cut = 0;
    for (const Glyph& g : s->glyphs) {
        uint8_t* n = store.add();
        bool lost = false;
        for (int y = 0; y < s->height; y++)
            for (int x = 0; x < s->width; x++)
                if (ink(*s, g, x, y)) {
                    // With x = 7 and dx = 2, nx is 9: byte 1 of the row, bit 0x80 >> 1 = 0x40.
                    int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && nx < w && ny >= 0 && ny < h)
                        n[size_t(ny) * stride + size_t(nx) / 8] |= uint8_t(0x80 >> (nx % 8));
                    else
                        lost = true;
                }
        // A glyph adds one here, however many of its pixels fell outside.
        cut += lost;
    }
    store.hand_out(s);
    // The size changes only after the loops, which read the old pixels through it.
    s->width = w;
    s->height = h;
    return cut;
}

namespace {

// ink_bounds of rows of N bytes, each as one word: the first and last rows
// with ink, then the columns of those between.
template <size_t N>
bool ink_rows(const uint8_t* bits, int height, Bounds* b) {
    // The row's first byte must be the word's highest, since the columns below are counted from
    // that end.
    auto row = [bits](int y) { return row_word(bits + size_t(y) * N, N); };
    int y0 = 0, y1 = height - 1;
    while (y0 <= y1 && !row(y0)) y0++;
    // A blank glyph leaves here. The next loop can then do without a bound, as row y0 stops it,
    // and cols cannot be 0, for which the bit counts below are undefined.
    if (y0 > y1) return false;
    while (!row(y1)) y1--;
    uint64_t cols = 0;
    for (int y = y0; y <= y1; y++) cols |= row(y);
    b->y0 = y0;
    b->y1 = y1;
    // For N = 1 and cols with 0x3C as its top byte, there are 2 zeros before the ink, so x0 = 2,
    // and 58 after it, so x1 = 63 - 58 = 5. Nothing masks the bits past the font's width, so they
    // have to be zero.
    b->x0 = __builtin_clzll(cols);
    b->x1 = 63 - __builtin_ctzll(cols);
    return true;
}

}  // namespace

// Finds the smallest box round the ink, its edges inclusive. It returns false for a blank glyph,
// whose bounds stay at the empty values set first.
bool ink_bounds(const GlyphSet& s, const Glyph& g, Bounds* b) {
    *b = {s.width, s.height, -1, -1};
    size_t stride = s.stride();
    const uint8_t* bits = g.bits.data();
    // A row of up to 8 bytes, or 64 pixels, fits one word. Wider rows go through the byte loops
    // below, which work out the same bounds.
    switch (stride) {
    case 1: return ink_rows<1>(bits, s.height, b);
    case 2: return ink_rows<2>(bits, s.height, b);
    case 3: return ink_rows<3>(bits, s.height, b);
    case 4: return ink_rows<4>(bits, s.height, b);
    case 5: return ink_rows<5>(bits, s.height, b);
    case 6: return ink_rows<6>(bits, s.height, b);
    case 7: return ink_rows<7>(bits, s.height, b);
    case 8: return ink_rows<8>(bits, s.height, b);
    default: break;
    }
    // The rows with ink first, then the columns of those rows.
    for (int y = 0; y < s.height; y++) {
        const uint8_t* row = bits + size_t(y) * stride;
        uint8_t any = 0;
        for (size_t k = 0; k < stride; k++) any |= row[k];
        if (!any) continue;
        if (b->y0 > y) b->y0 = y;
        b->y1 = y;
    }
    // A blank glyph has to leave before the column pass, which starts from y0 and y1.
    if (b->y1 < 0) return false;
    for (size_t k = 0; k < stride; k++) {
        uint8_t col = 0;
        for (int y = b->y0; y <= b->y1; y++) col |= bits[size_t(y) * stride + k];
        if (!col) continue;
        // The byte is moved to the top of the 32-bit word so that the zeros count from its own
        // first bit. With k = 1 and col = 0x14, x0 is 8 + 3 = 11 and x1 is 8 + 7 - 2 = 13. As k
        // rises, min keeps the first x0 while x1 is simply overwritten by the last.
        b->x0 = std::min(b->x0, int(k) * 8 + __builtin_clz(unsigned(col) << 24));
        b->x1 = int(k) * 8 + 7 - __builtin_ctz(col);
    }
    return true;
}

// An unset advance stands for the cell's width.
int advance_of(const GlyphSet& s, const Glyph& g) { return g.advance != unset ? g.advance : s.width; }

std::string size_text(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// Gives the glyphs consecutive codes from first, or from 0 if first is negative: -1 with three
// glyphs gives 0, 1, 2. The run is checked before anything is changed, so a refusal leaves the set
// as it was.
bool number_glyphs(GlyphSet* s, int32_t first, std::string* error) {
    int32_t c = first >= 0 ? first : 0;
    if (!code_run(c, s->glyphs.size(), error)) return false;
    // Added in 64 bits, so the sum cannot overflow before it is narrowed.
    for (size_t k = 0; k < s->glyphs.size(); k++) s->glyphs[k].code = int32_t(c + int64_t(k));
    s->registry = "ISO10646";
    s->encoding = "1";
    return true;
}

// Turns the charset's codes into Unicode and returns how many glyphs had a code and now have none.
// 0 also comes back when nothing was done, for no charset, codes already Unicode or no known
// mapping, so the registry tells whether the set was converted.
long to_unicode(GlyphSet* s) {
    if (s->registry.empty() || s->unicode_codes()) return 0;
    std::vector<int32_t> u;
    if (!unicode_codes(*s, &u)) return 0;
    long lost = 0;
    for (size_t k = 0; k < s->glyphs.size(); k++) {
        // Counted before the old code is overwritten on the next line.
        lost += s->glyphs[k].code >= 0 && u[k] < 0;
        s->glyphs[k].code = u[k];
    }
    s->registry = "ISO10646";
    s->encoding = "1";
    return lost;
}

std::string no_charset_loss(const std::string& registry, const std::string& who) {
    return (registry.empty() ? std::string("glyphs lose their codes, as the font names no charset for them")
                             : "glyphs lose their " + registry + " codes, a charset with no known Unicode mapping") +
           " (" + who + " holds Unicode only)";
}

// Counts glyphs whose Unicode list says more than their code does. With code 0x41, the list {0x41}
// adds nothing, while {0x41, 0x391} or a single sequence of two code points adds one.
long extra_unicode(const GlyphSet& s) {
    long n = 0;
    for (const Glyph& g : s.glyphs)
        n += g.unicode.size() > 1 ||
             (g.unicode.size() == 1 && (g.unicode[0].size() != 1 || int32_t(g.unicode[0][0]) != g.code));
    return n;
}

// Spreads each glyph over its code points, one copy for each, and returns how many glyphs had
// sequences, which are dropped. A glyph of code 0x41 listing 0x41, 0x391 and 0x391 again stays as
// 0x41 and gains one copy at 0x391.
long one_a_code_point(GlyphSet* s) {
    long seq = 0;
    size_t more = 0;
    for (const Glyph& g : s->glyphs) more += g.unicode.size();
    if (more == 0) return 0;
    std::vector<Glyph> out;
    // The most there can be, one copy for each listed entry, so the vector does not grow while it
    // is filled.
    out.reserve(s->glyphs.size() + more);
    for (Glyph& g : s->glyphs) {
        std::vector<int32_t> extra;
        bool sequences = false;
        for (const std::u32string& u : g.unicode) {
            int32_t c = int32_t(u[0]);
            if (u.size() != 1)
                sequences = true;
            else if (c != g.code && std::find(extra.begin(), extra.end(), c) == extra.end())
                extra.push_back(c);
        }
        seq += sequences;
        g.unicode.clear();
        // A glyph without a code takes its first code point itself, and only the rest become
        // copies.
        if (g.code < 0 && !extra.empty()) g.code = extra[0], extra.erase(extra.begin());
        out.push_back(std::move(g));
        // Copies follow their glyph directly, so the indexes of later glyphs shift. The name stays
        // with the first alone.
        for (int32_t c : extra) {
            Glyph d = out.back();
            d.code = c;
            d.name.clear();
            out.push_back(std::move(d));
        }
    }
    s->glyphs = std::move(out);
    return seq;
}

// Leaves a glyph its pixels, its code and its advance. Losses must be counted before this, as
// plain_losses finds no names or outside codes afterwards.
void strip_extras(GlyphSet* s) {
    for (Glyph& g : s->glyphs) {
        g.unicode.clear();
        g.name.clear();
        g.swidth = unset;
        g.box = Box();
        g.alt_code = -1;
    }
}

long own_widths(const GlyphSet& s) {
    long n = 0;
    for (const Glyph& g : s.glyphs) n += advance_of(s, g) != s.width;
    return n;
}

namespace {

long named(const GlyphSet& s) {
    long n = 0;
    for (const Glyph& g : s.glyphs) n += !g.name.empty();
    return n;
}

// What the font says of itself beyond its glyphs: its name, its size, each
// property (the charset and the ascent are told apart), each comment, and
// its baseline unless the target keeps it.
long font_items(const GlyphSet& s, bool baseline_kept) {
    long n = long(s.comments.size()) + !s.font_name.empty() + (s.point > 0);
    // Matched by the start of the line, as the value follows the key: "FONT_ASCENT 14" is skipped
    // on its first 11 characters.
    for (const std::string& p : s.properties)
        n += p.compare(0, 8, "CHARSET_") != 0 && p.compare(0, 11, "FONT_ASCENT") != 0 &&
             p.compare(0, 12, "FONT_DESCENT") != 0;
    return n + (!baseline_kept && s.descent != unknown_descent);
}

}  // namespace

// Only tells the losses and leaves the set alone; strip_extras and its like do the removing.
void plain_losses(Fit* f, bool baseline_kept) {
    const GlyphSet& m = f->m;
    std::string who = f->who;
    f->add(Loss::names_dropped, named(m), "glyph names are left out (" + who + " holds none)");
    f->add(Loss::font_dropped, font_items(m, baseline_kept),
           "font details (its name, size, properties, comments" + std::string(baseline_kept ? "" : ", baseline") +
               ") are left out (" + who + " holds none)");
    // A glyph that also has a code in the charset is not counted, since it can still be found by
    // that one.
    long alt = 0;
    for (const Glyph& g : m.glyphs) alt += g.code < 0 && g.alt_code >= 0;
    f->add(Loss::codes_dropped, alt, "glyphs lose the code they have outside the charset (" + who + " holds none)");
}

// To be called before no_advance, after which no glyph has a width of its own left to count.
void widths_lost(Fit* f) {
    f->add(Loss::widths_changed, own_widths(f->m),
           "glyphs lose their own width (" + std::string(f->who) + " holds one for all)");
}

// The charset goes with the codes, as it would describe nothing without them.
void no_codes(GlyphSet* s) {
    for (Glyph& g : s->glyphs) g.code = -1;
    s->registry.clear();
    s->encoding.clear();
}

void no_advance(GlyphSet* s) {
    for (Glyph& g : s->glyphs) g.advance = unset;
}

// The two gzip magic bytes, then method 8, deflate.
bool is_gzip(const uint8_t* d, size_t n) { return n >= 3 && d[0] == 0x1F && d[1] == 0x8B && d[2] == 8; }

// A gzip file is known by what it holds, so the whole of it is unpacked here just to look. One
// that does not unpack is no format.
Format detect(const uint8_t* d, size_t n, const std::string& name) {
    if (is_gzip(d, n)) {
        std::vector<uint8_t> plain;
        if (!gunzip(d, n, &plain, nullptr)) return Format::none;
        return detect_plain(plain.data(), plain.size(), name);
    }
    return detect_plain(d, n, name);
}

// Takes the bytes as they are: read_any and verify both unpack a gzip file before they come here.
bool read_as(Format f, const uint8_t* d, size_t n, const ReadOptions& o, GlyphSet* out, std::string* error) {
    const FormatInfo* info = format_info(f);
    if (!info) return fail(error, "no reader for that format");
    return info->read(d, n, o, out, error);
}

bool read_any(const uint8_t* d, size_t n, const ReadOptions& o, GlyphSet* out, std::string* error,
              Format* found) {
    // Declared out here because d points into it until read_as returns.
    std::vector<uint8_t> plain;
    // A valid glyph-set file is one, whatever else its bytes might be.
    if (!(glyphset_records(d, n, nullptr, nullptr) > 0) && is_gzip(d, n)) {
        if (!gunzip(d, n, &plain, error)) return false;
        d = plain.data();
        n = plain.size();
    }
    Format f = detect_plain(d, n, o.name);
    // Told even if the reading then fails, but not when the gzip file does not unpack.
    if (found) *found = f;
    if (f == Format::none) return fail(error, "not a font file of any format this program reads");
    return read_as(f, d, n, o, out, error);
}

std::vector<Loss> losses(const GlyphSet& in, Format f, const WriteOptions& o) {
    Fit fitted;
    std::vector<Loss> ls;
    // The result is not looked at: if the fit fails, the list holds what was found until then. An
    // empty list is therefore no promise that the set can be written.
    fit(in, f, o, &fitted, &ls, nullptr);
    return ls;
}

namespace {

// in fitted for f (the losses to *lost), out told what it will be.
bool fit_for(GlyphSet in, Format f, const WriteOptions& o, Fit* fitted, std::vector<Loss>* ls, Encoded* out,
             std::string* error, std::vector<Loss>* lost) {
    out->format = f;
    out->name = o.name;
    out->bytes.clear();
    out->plain.clear();
    if (!fit(std::move(in), f, o, fitted, ls, error)) return false;
    // Copied rather than moved, as the Fit still points at this list.
    if (lost) *lost = *ls;
    return true;
}

}  // namespace

// Does the fitting without making any bytes, which leaves in out what emit needs: the format, the
// name and the set as meant.
bool prepare(GlyphSet in, Format f, const WriteOptions& o, Encoded* out, std::string* error,
             std::vector<Loss>* lost) {
    std::vector<Loss> ls;
    Fit fitted;
    if (!fit_for(std::move(in), f, o, &fitted, &ls, out, error, lost)) return false;
    out->meant = std::move(fitted.m);
    return true;
}

bool encode(GlyphSet in, Format f, const WriteOptions& o, Encoded* out, std::string* error,
            std::vector<Loss>* lost) {
    std::vector<Loss> ls;
    Fit fitted;
    if (!fit_for(std::move(in), f, o, &fitted, &ls, out, error, lost)) return false;
    std::vector<uint8_t> bytes;
    // format_info cannot be null here, since fit has already refused a format that has no entry.
    if (!format_info(f)->write(fitted.m, fitted, &bytes, error)) return false;
    out->meant = std::move(fitted.m);
    out->report = std::move(fitted.report);
    // The name decides the packing. The unpacked bytes are kept in plain, which stays empty
    // otherwise; verify tells a gzip file by that.
    if (ends(ascii::lowered(o.name), ".gz")) {
        if (!gzip(bytes, &out->bytes)) return fail(error, "gzip failed");
        out->plain = std::move(bytes);
    } else {
        out->bytes = std::move(bytes);
    }
    return true;
}

namespace {

// What the file reads back as against what was meant: each glyph as the
// reader hands it over (or all of them after, where it cannot).
struct Check {
    // Held by reference, so the set must outlive the check.
    const GlyphSet& meant;
    size_t count = 0;
    long differs = -1;
    Each each;
    explicit Check(const GlyphSet& m) : meant(m) {
        // The function holds this, so a Check has to stay where it was made while a reader uses
        // each.
        each = [this](size_t k, const GlyphSet& b, const Glyph& y) {
            count = k + 1;
            // The index is tested before the glyph is looked up, as the file may hold more glyphs
            // than were meant. Once differs is set it stays at the first difference.
            if (differs < 0 && (k >= meant.glyphs.size() || !same_glyph(meant, meant.glyphs[k], b, y)))
                differs = long(k);
        };
    }
    bool done(GlyphSet& back, std::string* error) {
        // A count of 0 means that the reader handed over no glyph, so they are taken from the
        // finished set instead.
        if (count == 0)
            for (size_t k = 0; k < back.glyphs.size(); k++) each(k, back, back.glyphs[k]);
        return same_as_meant(meant, back, count, differs, error);
    }
};

}  // namespace

// Reads the finished bytes with the format's own reader and compares the result with the set as
// fitted, not as first given, so the losses already told are no faults here.
bool verify(const Encoded& e, std::string* error) {
    const std::vector<uint8_t>* plain = &e.bytes;
    if (!e.plain.empty()) {
        std::vector<uint8_t> again;
        // The packing is checked byte for byte, after which the reader can work on the plain
        // bytes.
        if (!gunzip(e.bytes.data(), e.bytes.size(), &again, nullptr) || again != e.plain)
            return fail(error, "the gzip file does not unpack to what was packed");
        plain = &e.plain;
    }
    GlyphSet back;
    ReadOptions ro;
    ro.name = e.name;
    Check check(e.meant);
    ro.each = &check.each;
    std::string why;
    if (!read_as(e.format, plain->data(), plain->size(), ro, &back, &why))
        return fail(error, "the written file does not read back: " + why);
    return check.done(back, error);
}

bool in_pieces(Format f, const std::string& name) { return f == Format::bdf && !ends(ascii::lowered(name), ".gz"); }

// Writes and checks in one pass: each piece goes to put and then to a reader that follows behind.
// The check ends after the last piece is out, so on false the caller may already hold some or all
// of a file it must not keep.
bool emit(const Encoded& e, const Put& put, std::string* error) {
    if (!in_pieces(e.format, e.name)) return fail(error, "not a format written in pieces");
    Check check(e.meant);
    BdfStream back(&check.each, bdf_room(e.meant));
    std::string why, put_why;
    bool read = true;
    bool out = write_bdf(e.meant, [&](const char* d, size_t n) {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(d);
        if (!put(b, n, &put_why)) return false;
        // A fault in reading back does not stop the writing. Further pieces skip the reader, and
        // the fault is told once the writer is done.
        read = read && back.add(b, n, &why);
        return true;
    });
    if (!out) return fail(error, put_why);
    GlyphSet font;
    if (!read || !back.finish(&font, &why)) return fail(error, "the written file does not read back: " + why);
    return check.done(font, error);
}

// ---- Reading in pieces -------------------------------------------------------

struct PieceReader::State {
    // begin sets at most one of the two, and add and finish go to the one that is there.
    std::unique_ptr<BdfStream> bdf;
    std::unique_ptr<HexStream> hex;
};

PieceReader::PieceReader() : s_(new State) {}
PieceReader::~PieceReader() = default;

// Only looks at the head, without feeding it to the stream, so the same bytes must be given again
// through add. False means the file cannot be read in pieces, as with any gzip file.
bool PieceReader::begin(const uint8_t* head, size_t n, size_t size) {
    // The formats before these in detection know their files by the first
    // bytes, as these do: what the head is, the file is.
    Format f = is_gzip(head, n) ? Format::none : detect_plain(head, n, "");
    if (f == Format::bdf) s_->bdf.reset(new BdfStream(nullptr, size));
    if (f == Format::hex) s_->hex.reset(new HexStream(size));
    return s_->bdf || s_->hex;
}

// Needs a begin that returned true, as without a hex stream the BDF one is used unasked.
bool PieceReader::add(const uint8_t* d, size_t n, std::string* error) {
    return s_->hex ? s_->hex->add(d, n, error) : s_->bdf->add(d, n, error);
}

bool PieceReader::finish(GlyphSet* out, std::string* error) {
    return s_->hex ? s_->hex->finish(out, error) : s_->bdf->finish(out, error);
}

bool write(GlyphSet in, Format f, const WriteOptions& o, std::vector<uint8_t>* out, std::string* error,
           std::vector<Loss>* lost) {
    Encoded e;
    // out is not touched until the file has been made and read back, so a failure leaves the
    // caller's bytes as they were. The losses may be filled in even then.
    if (!encode(std::move(in), f, o, &e, error, lost) || !verify(e, error)) return false;
    *out = std::move(e.bytes);
    return true;
}

Format format_for_name(const std::string& name) {
    std::string s = ascii::lowered(name);
    // The packing's ending is taken off first, so font.bdf.gz is matched as font.bdf.
    if (ends(s, ".gz")) s.resize(s.size() - 3);
    for (const FormatInfo* f : all_formats) {
        // Patterns are endings of the name. An entry's patterns are tried before its named
        // function, and the first entry that matches wins.
        for (const char* p : f->patterns)
            if (p && ends(s, p)) return f->format;
        if (f->named && f->named(s)) return f->format;
    }
    return Format::none;
}

// The whole word has to match, and only the given one is lowered, so the table's words and aliases
// must be in lower case.
Format format_from_word(const std::string& word) {
    std::string w = ascii::lowered(word);
    for (const FormatInfo* f : all_formats) {
        if (w == f->word) return f->format;
        for (const char* a : f->aliases)
            if (a && w == a) return f->format;
    }
    return Format::none;
}

// "none" for a format without an entry, so the result is never null for want of one.
const char* format_word(Format f) {
    const FormatInfo* info = format_info(f);
    return info ? info->word : "none";
}

}  // namespace formats
