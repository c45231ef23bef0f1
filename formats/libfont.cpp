// The library's five font files: headerless glyph arrays of a fixed size,
// known by name. Glyphs carry the Johab code they draw, where they have one.
#include "ascii.h"
#include "internal.h"

namespace formats {

namespace {

// The code glyph k of a kind draws; -1 for the jamo, which are composed.
int32_t code_of(const LibFont& kind, int k) {
    // The index comes from pointer subtraction, so kind must be an element of libfonts::files
    // itself; a copy would pick a meaningless case.
    switch (&kind - libfonts::files) {
    case libfonts::ENG: return k;
    case libfonts::EGR: return 0x80 + k;
    case libfonts::HGR: return 0xD480 + k;
    case libfonts::KSS: {
        // 188 columns a lead byte: 0x31-0x7E, then 0x91-0xFE.
        int col = k % 188;
        // The two offsets skip the gap between the trail ranges: column 77 gives 0x7E, column 78
        // gives 0x43 + 78 = 0x91 and column 187 gives 0xFE. Glyph 188 starts the next lead byte,
        // at 0xDA31.
        return (0xD9 + k / 188) << 8 | (col < 78 ? 0x31 + col : 0x43 + col);
    }
    default: return -1;
    }
}

}  // namespace

// Compares what follows the last slash, backslash or colon. The result points into
// libfonts::files, as code_of needs, so the loop must go by reference.
const LibFont* libfont_for_name(const std::string& name) {
    size_t slash = name.find_last_of("/\\:");
    std::string base = name.substr(slash == std::string::npos ? 0 : slash + 1);
    for (const LibFont& k : libfonts::files)
        if (ascii::iequal(base, k.name)) return &k;
    return nullptr;
}

bool read_libfont(const LibFont& kind, const uint8_t* d, size_t n, GlyphSet* out, std::string* error) {
    GlyphSet s;
    s.width = kind.width;
    s.height = kind.height;
    size_t bytes = s.glyph_bytes();
    // With no header to go by, the exact size is the one check on the content, and it keeps the
    // copy below within the glyphs allocated for it.
    if (n != bytes * size_t(kind.count))
        return fail(error,
                    std::string(kind.name) + " must be " + std::to_string(bytes * kind.count) + " bytes");
    // Glyph 0 speaks for the whole kind, as code_of gives a kind either codes throughout or -1
    // throughout.
    if (code_of(kind, 0) >= 0) {
        s.registry = "JOHAB";
        s.encoding = "0";
    }
    // The set has no glyphs yet, so blank_glyphs returns the first of kind.count glyphs lying end
    // to end, and one copy fills them all.
    memcpy(blank_glyphs(&s, size_t(kind.count)), d, n);
    for (int k = 0; k < kind.count; k++) s.glyphs[size_t(k)].code = code_of(kind, k);
    *out = std::move(s);
    return true;
}

// ---- The format ------------------------------------------------------------
namespace {

// The name of one of the five asks for it (and tells which).
bool named(const std::string& name) { return libfont_for_name(name) != nullptr; }

// The bytes are not looked at: the name picks the kind and the size must match it exactly.
bool sniff(const uint8_t*, size_t n, const std::string& name) {
    const LibFont* k = libfont_for_name(name);
    return k && n == size_t(k->bytes());
}

bool read(const uint8_t* d, size_t n, const ReadOptions& o, GlyphSet* out, std::string* error) {
    const LibFont* k = libfont_for_name(o.name);
    if (!k) return fail(error, "not one of the library's font files");
    return read_libfont(*k, d, n, out, error);
}

// The target's name picks the kind, so a set cannot be fitted without one of the five names. Cell
// size comes first, then the glyph count, then the codes, which depend on each glyph's final
// place.
bool fit(Fit* f, std::string* error) {
    GlyphSet& m = f->m;
    const LibFont* k = libfont_for_name(f->o->name);
    if (!k)
        return fail(error,
                    "the library's font files are HANKOP.FNT, HGRKOP.FNT, KSSKOP.FNT, ENGKOP.FNT and EGRKOP.FNT");
    std::string holds = std::string(" (") + k->name + " holds ";
    if (m.width != k->width || m.height != k->height) {
        f->add(Loss::size_changed, long(m.glyphs.size()),
               "glyphs of " + size_text(m.width, m.height) + " are cut or padded to " +
                   size_text(k->width, k->height) + holds + size_text(k->width, k->height) + ")");
        reshape(&m, k->width, k->height);
    }
    widths_lost(f);
    plain_losses(f, false);
    size_t cap = size_t(k->count);
    if (m.glyphs.size() > cap) {
        f->add(Loss::glyphs_dropped, long(m.glyphs.size() - cap),
               "glyphs past the first " + std::to_string(cap) + " are left out" + holds + std::to_string(cap) + ")");
        m.glyphs.resize(cap);
    }
    // After the cut above the set has at most cap glyphs, so the subtraction cannot wrap; a full
    // set gives 0, which add passes over.
    f->add(Loss::glyphs_padded, long(cap - m.glyphs.size()),
           "blank glyphs are added to make " + std::to_string(cap) + holds + std::to_string(cap) + ")");
    blank_glyphs(&m, cap);
    long moved = 0;
    for (size_t i = 0; i < cap; i++) {
        int32_t c = code_of(*k, int(i));
        // A glyph counts when it had a code and that code changes, or when its charset was not
        // Johab, even if the number is the same. For the jamo c is -1, so each coded glyph counts.
        moved += m.glyphs[i].code >= 0 && (m.glyphs[i].code != c || f->registry != "JOHAB");
        m.glyphs[i].code = c;
    }
    f->add(Loss::codes_renumbered, moved,
           std::string("glyphs take the code of their place (") + k->name + " holds no codes of its own)");
    strip_extras(&m);
    no_advance(&m);
    m.registry = code_of(*k, 0) >= 0 ? "JOHAB" : "";
    m.encoding = code_of(*k, 0) >= 0 ? "0" : "";
    return true;
}

bool write(const GlyphSet& s, const Fit&, std::vector<uint8_t>* out, std::string*) {
    out->clear();
    // Glyphs go out in order with nothing between them, so the file has the right size only
    // because fit has set both the cell and the count.
    for (const Glyph& g : s.glyphs) out->insert(out->end(), g.bits.begin(), g.bits.end());
    return true;
}

}  // namespace

const FormatInfo libfont_format = {
    Format::libfont, "fnt", {}, "the library's font file", {}, named, sniff, read, fit, write,
};

}  // namespace formats
