// Builds the five font files from GNU Unifont's .hex source:
//   fontgen UNIFONT_HEX OUTDIR
// writes OUTDIR/HANKOP.FNT, HGRKOP.FNT, KSSKOP.FNT, ENGKOP.FNT, EGRKOP.FNT.
// The output depends only on the .hex file and the C library's JOHAB and
// CP437 tables: no clock, a fixed pseudo-random sequence, integers only.
#include <iconv.h>

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "hangul.h"
#include "jamofit.h"
#include "libfonts.h"
#include "unifont.h"

namespace {

using unifont::cell16;
using unifont::Glyph;
using unifont::narrow;

// One code (1 or 2 bytes) of the converter's charset -> its code point, or
// 0 when the charset has no such code.
uint32_t to_unicode(iconv_t cd, const uint8_t* bytes, size_t n) {
    char inbuf[2];
    std::memcpy(inbuf, bytes, n);
    uint8_t out[8] = {};
    char* ip = inbuf;
    char* op = reinterpret_cast<char*>(out);
    size_t il = n, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || il != 0 || ol != 4) return 0;
    return uint32_t(out[0]) | uint32_t(out[1]) << 8 | uint32_t(out[2]) << 16 | uint32_t(out[3]) << 24;
}

iconv_t open_charset(const char* name) {
    iconv_t cd = iconv_open("UTF-32LE", name);
    if (cd == iconv_t(-1)) {
        std::fprintf(stderr, "fontgen: the C library has no %s table\n", name);
        std::exit(1);
    }
    return cd;
}

void put8x16(std::vector<uint8_t>& out, const Glyph* g) {
    for (int r = 0; r < 16; ++r) out.push_back(g ? uint8_t(g->rows[r] >> 8) : 0);
}

void put16x16(std::vector<uint8_t>& out, const uint16_t rows[16]) {
    for (int r = 0; r < 16; ++r) {
        out.push_back(uint8_t(rows[r] >> 8));
        out.push_back(uint8_t(rows[r]));
    }
}

// ---- ENGKOP: ASCII, with code page 437's pictures for the control codes ----
const uint16_t cp437_pictures[32] = {0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
                                     0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
                                     0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
                                     0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
const uint16_t cp437_house = 0x2302;  // 0x7F

std::vector<uint8_t> make_eng(const std::vector<Glyph>& font) {
    std::vector<uint8_t> out;
    for (uint32_t c = 0; c < 128; ++c) {
        uint32_t cp = c < 32 ? cp437_pictures[c] : c == 0x7F ? cp437_house : c;
        put8x16(out, narrow(font, cp));
    }
    return out;
}

// ---- EGRKOP: code page 437's upper half ------------------------------------
std::vector<uint8_t> make_egr(const std::vector<Glyph>& font) {
    iconv_t cd = open_charset("CP437");
    std::vector<uint8_t> out;
    for (int c = 0x80; c < 0x100; ++c) {
        uint8_t b = uint8_t(c);
        put8x16(out, narrow(font, to_unicode(cd, &b, 1)));
    }
    iconv_close(cd);
    return out;
}

// ---- KSSKOP: the Johab symbol rows, 188 columns each -------------------------
std::vector<uint8_t> make_kss(const std::vector<Glyph>& font) {
    iconv_t cd = open_charset("JOHAB");
    std::vector<uint8_t> out;
    for (int lead = 0xD9; lead <= 0xDE; ++lead)
        for (int col = 0; col < 188; ++col) {
            uint8_t code[2] = {uint8_t(lead), uint8_t(col < 78 ? 0x31 + col : 0x43 + col)};
            uint32_t cp = to_unicode(cd, code, 2);
            uint16_t rows[16];
            cell16(unifont::find(font, cp), rows);
            put16x16(out, rows);
        }
    iconv_close(cd);
    return out;
}

// ---- HGRKOP: box drawing, widened so that lines meet the next cell ----------
// Dashed horizontals and the diagonals are stretched to double width (their
// rhythm and slope carry across cells); every other glyph is centred and a
// stroke that reaches an edge of the narrow glyph is carried on to that edge
// of the wide cell.
const uint32_t stretched[] = {0x2504, 0x2505, 0x2508, 0x2509, 0x254C, 0x254D, 0x2571, 0x2572, 0x2573};

bool is_stretched(uint32_t cp) {
    return std::find(std::begin(stretched), std::end(stretched), cp) != std::end(stretched);
}

uint16_t double_width(uint8_t b) {
    uint16_t w = 0;
    for (int k = 0; k < 8; ++k)
        if (b & (0x80 >> k)) w |= uint16_t(0xC000 >> (2 * k));
    return w;
}

std::vector<uint8_t> make_hgr(const std::vector<Glyph>& font) {
    std::vector<uint8_t> out;
    for (uint32_t cp = 0x2500; cp < 0x2580; ++cp) {
        const Glyph* g = narrow(font, cp);
        uint16_t rows[16] = {};
        for (int r = 0; g && r < 16; ++r) {
            uint8_t b = uint8_t(g->rows[r] >> 8);
            if (is_stretched(cp)) {
                rows[r] = double_width(b);
                continue;
            }
            rows[r] = uint16_t(b << 4);
            if (b & 0x80) rows[r] |= 0xF000;
            if (b & 0x01) rows[r] |= 0x000F;
        }
        put16x16(out, rows);
    }
    return out;
}

// ---- HANKOP: jamo sets fitted to Unifont's precomposed syllables -------------
// The layout and the set selection are the library's own (_hinfo10x4x4).
std::vector<uint8_t> make_han(const std::vector<Glyph>& font) {
    const jamofit::Layout layout{_hinfo10x4x4.initial, _hinfo10x4x4.medial, _hinfo10x4x4.final,
                                 _hinfo10x4x4.fontindex};
    std::vector<jamofit::Cell> target(jamofit::n_syllables);
    // A syllable Unifont lacks counts as blank.
    std::vector<uint8_t> known(jamofit::n_syllables, 1);
    for (int s = 0; s < jamofit::n_syllables; ++s)
        cell16(unifont::find(font, uint32_t(0xAC00 + s)), target[size_t(s)].data());
    jamofit::Report r;
    // The exact fit; the bound is the converter's to report (no time for it here).
    std::vector<jamofit::Cell> pieces = jamofit::fit_exact(layout, target, known, 0, &r);
    std::printf("HANKOP.FNT: %d of %d syllables as Unifont draws them, %ld pixels differ in all\n",
                r.identical, r.known, r.differing);
    return jamofit::font_bytes(pieces);
}

bool write_file(const std::string& dir, int which, const std::vector<uint8_t>& bytes) {
    const libfonts::File& f = libfonts::files[which];
    std::string path = dir + "/" + f.name;
    size_t expected = size_t(f.bytes());
    if (bytes.size() != expected) {
        std::fprintf(stderr, "fontgen: %s came out %zu bytes, not %zu\n", path.c_str(), bytes.size(),
                     expected);
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "fontgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fontgen UNIFONT_HEX OUTDIR\n");
        return 2;
    }
    std::vector<Glyph> font = unifont::load(argv[1]);
    if (font.empty()) {
        std::fprintf(stderr, "fontgen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string dir = argv[2];
    bool ok = write_file(dir, libfonts::ENG, make_eng(font)) && write_file(dir, libfonts::EGR, make_egr(font)) &&
              write_file(dir, libfonts::KSS, make_kss(font)) && write_file(dir, libfonts::HGR, make_hgr(font)) &&
              write_file(dir, libfonts::HAN, make_han(font));
    return ok ? 0 : 1;
}
