// The library's five font files: headerless glyph arrays of a fixed size,
// known by name. Glyphs carry the Johab code they draw, where they have one.
#include <cctype>

#include "internal.h"

namespace formats {

namespace {

const LibFont kinds[] = {
    {"HANKOP.FNT", 16, 16, 10 * 19 + 4 * 21 + 4 * 27},  // the Hangul jamo sets 10/4/4
    {"HGRKOP.FNT", 16, 16, 128},
    {"KSSKOP.FNT", 16, 16, 1128},
    {"ENGKOP.FNT", 8, 16, 128},
    {"EGRKOP.FNT", 8, 16, 128},
};

// The code glyph k of a kind draws; -1 for the jamo, which are composed.
int32_t code_of(const LibFont& kind, int k) {
    switch (kind.name[0]) {
    case 'E': return kind.name[1] == 'N' ? k : 0x80 + k;
    case 'H': return kind.name[1] == 'G' ? 0xD480 + k : -1;
    case 'K': {
        // 188 columns a lead byte: 0x31-0x7E, then 0x91-0xFE.
        int col = k % 188;
        return (0xD9 + k / 188) << 8 | (col < 78 ? 0x31 + col : 0x43 + col);
    }
    }
    return -1;
}

}  // namespace

const LibFont* libfont_for_name(const std::string& name) {
    size_t slash = name.find_last_of("/\\:");
    std::string base = name.substr(slash == std::string::npos ? 0 : slash + 1);
    for (char& c : base) c = char(toupper((unsigned char)c));
    for (const LibFont& k : kinds)
        if (base == k.name) return &k;
    return nullptr;
}

bool read_libfont(const LibFont& kind, const uint8_t* d, size_t n, GlyphSet* out, std::string* error) {
    GlyphSet s;
    s.width = kind.width;
    s.height = kind.height;
    size_t bytes = s.glyph_bytes();
    if (n != bytes * size_t(kind.count))
        return fail(error,
                    std::string(kind.name) + " must be " + std::to_string(bytes * kind.count) + " bytes");
    if (code_of(kind, 0) >= 0) {
        s.registry = "JOHAB";
        s.encoding = "0";
    }
    s.glyphs.resize(size_t(kind.count));
    for (int k = 0; k < kind.count; k++) {
        s.glyphs[size_t(k)].bits.assign(d + size_t(k) * bytes, d + size_t(k + 1) * bytes);
        s.glyphs[size_t(k)].code = code_of(kind, k);
    }
    *out = std::move(s);
    return true;
}

void write_libfont(const LibFont& kind, const GlyphSet& s, std::vector<uint8_t>* out) {
    out->clear();
    for (const Glyph& g : s.glyphs) out->insert(out->end(), g.bits.begin(), g.bits.end());
    (void)kind;
}

// The codes the file gives its glyphs, so that a set fitted to it carries them.
int32_t libfont_code(const LibFont& kind, int k) { return code_of(kind, k); }

}  // namespace formats
