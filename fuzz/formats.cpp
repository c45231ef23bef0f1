// Arbitrary bytes into every font reader: the first byte picks the reader
// (or detection by content), the rest is the file. A reader either refuses
// with a reason or gives a sound set, and a set it gives is written back in
// its own format and read back the same (the writer's own check).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "formats.h"

using formats::Format;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const Format pick[] = {Format::none,    Format::glyphset, Format::bdf, Format::psf2, Format::hex,
                                  Format::sheet,   Format::libfont,  Format::otb, Format::ttf,  Format::woff2};
    Format f = pick[data[0] % 10];
    static const char* const names[] = {"ENGKOP.FNT", "HANKOP.FNT", "KSSKOP.FNT"};
    formats::ReadOptions o;
    o.name = names[data[0] / 10 % 3];
    o.pixels = data[0] / 30 % 3 * 8;  // outlines drawn at 0 (refused), 8 or 16 pixels
    o.width = 8;
    o.height = 8;
    formats::GlyphSet s;
    std::string error;
    Format found = f;
    bool ok = f == Format::none ? formats::read_any(data + 1, size - 1, o, &s, &error, &found)
                                : formats::read_as(f, data + 1, size - 1, o, &s, &error);
    // A text font read in pieces (their size from the first byte) reads as
    // it does whole.
    formats::PieceReader pieces;
    if (pieces.begin(data + 1, size - 1, size - 1)) {
        size_t step = 1 + data[0] % 7 * 37;
        formats::GlyphSet p;
        std::string why;
        bool ok_pieces = true;
        for (size_t at = 1; ok_pieces && at < size; at += step)
            ok_pieces = pieces.add(data + at, std::min(step, size - at), &why);
        ok_pieces = ok_pieces && pieces.finish(&p, &why);
        if (f == Format::none && (ok_pieces != ok || (ok && p.glyphs.size() != s.glyphs.size()) ||
                                  (!ok && why != error)))
            abort();
        // Each glyph whole: a piece's edge may neither drop nor change a detail.
        if (f == Format::none && ok &&
            (p.width != s.width || p.height != s.height || p.descent != s.descent || p.xoff != s.xoff ||
             p.font_name != s.font_name || p.properties != s.properties || p.comments != s.comments))
            abort();
        if (f == Format::none && ok)
            for (size_t k = 0; k < s.glyphs.size(); k++) {
                const formats::Glyph &a = s.glyphs[k], &b = p.glyphs[k];
                if (a.bits != b.bits || a.code != b.code || a.alt_code != b.alt_code || a.advance != b.advance ||
                    a.swidth != b.swidth || a.name != b.name || a.box.known != b.box.known || a.box.w != b.box.w ||
                    a.box.h != b.box.h || a.box.x != b.box.x || a.box.y != b.box.y)
                    abort();
            }
    }
    if (!ok) {
        if (error.empty()) abort();
        return 0;
    }
    if (s.width < 1 || s.height < 1 || s.glyphs.empty()) abort();
    for (const formats::Glyph& g : s.glyphs)
        if (g.bits.size() != s.glyph_bytes()) abort();
    if (found == Format::psf1 && (s.width != 8 || (s.glyphs.size() != 256 && s.glyphs.size() != 512)))
        abort();
    formats::WriteOptions wo;
    wo.name = o.name;
    std::vector<uint8_t> out;
    // PCF is read only: what it gives goes to BDF, which holds all of it.
    if (found == Format::pcf) found = Format::bdf;
    // A BDF made a piece at a time is the same file.
    formats::Encoded e;
    std::vector<uint8_t> pieces_out;
    if (formats::in_pieces(found, wo.name) && formats::prepare(s, found, wo, &e, &error)) {
        formats::Put put = [&](const uint8_t* d, size_t n, std::string*) {
            return pieces_out.insert(pieces_out.end(), d, d + n), true;
        };
        if (!formats::emit(e, put, &error)) {
            fprintf(stderr, "emit: %s\n", error.c_str());
            abort();
        }
    }
    if (!formats::write(s, found, wo, &out, &error)) {
        // Only a set too large for the glyph-set file, or one whose codes
        // all leave a C layout (none left in Unicode), may be refused.
        if (found != Format::glyphset && found != Format::c) {
            fprintf(stderr, "%s: %s\n", formats::format_word(found), error.c_str());
            abort();
        }
    } else if (formats::in_pieces(found, wo.name) && out != pieces_out) {
        abort();
    }
    return 0;
}
