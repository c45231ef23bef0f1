// PNG sheets as a format: how one is known, and what fits on one. The
// pixels go through libpng in sheet_png.cpp (the wasm builds have none:
// sheet_png_wasm.cpp says so).
#include <algorithm>

#include "internal.h"

namespace formats {

namespace {

bool sniff(const uint8_t* d, size_t n, const std::string&) {
    // The length is tested first, so memcmp never reads past the end of a shorter file.
    return n >= 8 && memcmp(d, "\x89PNG\r\n\x1A\n", 8) == 0;
}

bool fit(Fit* f, std::string* error) {
    GlyphSet& m = f->m;
    f->add(Loss::unicode_dropped, extra_unicode(m),
           "glyphs lose Unicode table entries past their code (a sheet holds one code a glyph)");
    plain_losses(f, true);
    // A run needs each code to be the first glyph's plus the index: 65, 66, 67 is one, 65, 67 is
    // not.
    bool run = f->coded == long(m.glyphs.size());
    for (size_t k = 0; run && k < m.glyphs.size(); k++)
        run = int64_t(m.glyphs[k].code) == int64_t(m.glyphs[0].code) + int64_t(k);
    // A first code from the options wins even over a run the set already has; -1 means the sheet
    // carries no codes.
    int32_t first = f->o->first >= 0 ? f->o->first : run ? m.glyphs[0].code : -1;
    if (first >= 0 && !code_run(first, m.glyphs.size(), error)) return false;
    // No larger than the sheet reader takes.
    uint64_t columns = uint64_t(std::max(1, f->o->columns)), rows = (m.glyphs.size() + columns - 1) / columns;
    // Rows round up: 100 glyphs of 8x16 in 16 columns take 7 rows, so 128x112 pixels.
    uint64_t w = columns * uint64_t(m.width), h = rows * uint64_t(m.height);
    // Testing the sides before the area keeps w * h from overflowing; 65536x1040 passes the first
    // and fails the second.
    if (w > 65536 || h > 65536 || w * h > uint64_t(1) << 26)
        return fail(error, "a sheet of " + std::to_string(w) + "x" + std::to_string(h) +
                               " pixels is past what a PNG sheet holds (65536 a side, 67108864 in all)");
    long moved = 0;
    for (size_t k = 0; k < m.glyphs.size(); k++) {
        int32_t c = first >= 0 ? first + int32_t(k) : -1;
        // A glyph that had no code and gains one is not counted as a loss.
        moved += m.glyphs[k].code >= 0 && m.glyphs[k].code != c;
        m.glyphs[k].code = c;
    }
    f->add(first >= 0 ? Loss::codes_renumbered : Loss::codes_dropped, moved,
           first >= 0 ? "glyphs get other codes (a sheet holds a run of codes from its first)"
                      : "glyphs lose their codes (a sheet holds only a run of codes; give --first)");
    strip_extras(&m);
    m.registry = first >= 0 ? "ISO10646" : "";
    m.encoding = first >= 0 ? "1" : "";
    f->first = first;
    return true;
}

// Columns are raised to at least 1 just as in fit, so the size checked there holds and write_sheet
// does not divide by zero.
bool write(const GlyphSet& s, const Fit& f, std::vector<uint8_t>* out, std::string* error) {
    if (!write_sheet(s, std::max(1, f.o->columns), f.first, out)) return fail(error, "the PNG sheet cannot be made");
    return true;
}

}  // namespace

const FormatInfo sheet_format = {
    Format::sheet, "png", {"sheet"}, "a PNG sheet", {".png"}, nullptr, sniff, read_sheet, fit, write,
};

}  // namespace formats
