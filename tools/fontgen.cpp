// Builds the five font files from GNU Unifont's .hex source:
//   fontgen UNIFONT_HEX OUTDIR
// writes OUTDIR/HANKOP.FNT, HGRKOP.FNT, KSSKOP.FNT, ENGKOP.FNT, EGRKOP.FNT.
// The output depends only on the .hex file (and the C library's JOHAB and
// CP437 tables): no clock, no randomness, integer arithmetic only.
#include <iconv.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "hangul.h"

namespace {

// A Unifont glyph: 16 rows of up to 16 pixels, bit 15 leftmost.
struct Glyph {
    int width = 0;  // 0: Unifont has none
    uint16_t rows[16] = {};
};

std::vector<Glyph> load_hex(const char* path) {
    std::vector<Glyph> font(0x10000);
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "fontgen: cannot open %s\n", path);
        std::exit(1);
    }
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        unsigned long cp = std::stoul(line.substr(0, colon), nullptr, 16);
        std::string hex = line.substr(colon + 1);
        if (cp >= font.size() || (hex.size() != 32 && hex.size() != 64)) continue;
        Glyph& g = font[cp];
        int digits = int(hex.size()) / 16;  // 2 or 4 per row
        g.width = digits * 4;
        for (int r = 0; r < 16; ++r) {
            unsigned v = unsigned(std::stoul(hex.substr(size_t(r * digits), size_t(digits)), nullptr, 16));
            g.rows[r] = uint16_t(digits == 2 ? v << 8 : v);
        }
    }
    return font;
}

// One code in `from` (1 or 2 bytes) -> its code point, or 0 when unmapped.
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

// Code point 0 stands for "unmapped" throughout.
const Glyph* any_width(const std::vector<Glyph>& font, uint32_t cp) {
    return cp && cp < font.size() && font[cp].width ? &font[cp] : nullptr;
}

const Glyph* narrow(const std::vector<Glyph>& font, uint32_t cp) {
    const Glyph* g = any_width(font, cp);
    return g && g->width == 8 ? g : nullptr;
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

// A 16 x 16 cell for any Unifont glyph: a narrow one is centred.
void cell16(const Glyph* g, uint16_t rows[16]) {
    for (int r = 0; r < 16; ++r) rows[r] = !g ? 0 : g->width == 16 ? g->rows[r] : uint16_t(g->rows[r] >> 4);
}

// ---- ENGKOP: ASCII, with code page 437's pictures for the control codes ----
const uint16_t cp437_pictures[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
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
            cell16(any_width(font, cp), rows);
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
bool stretched(uint32_t cp) {
    switch (cp) {
        case 0x2504: case 0x2505: case 0x2508: case 0x2509:
        case 0x254C: case 0x254D: case 0x2571: case 0x2572: case 0x2573:
            return true;
        default:
            return false;
    }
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
            if (stretched(cp)) {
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
// A syllable is the OR of one initial, one medial and (maybe) one final
// glyph, each from the set that the selection table names. The pieces are
// chosen so that these ORs match Unifont's syllables as well as they can.
constexpr int n_initial = 19, n_medial = 21, n_final = 27;
constexpr int sets_initial = 10, sets_medial = 4, sets_final = 4;
constexpr int base_medial = sets_initial * n_initial;
constexpr int base_final = base_medial + sets_medial * n_medial;
constexpr int n_pieces = base_final + sets_final * n_final;
constexpr int n_syllables = 11172;
constexpr int none = -1;

// 256 pixels, four rows to a word.
struct Bits {
    uint64_t w[4] = {};
    bool get(int p) const { return w[p >> 6] >> (p & 63) & 1; }
    void set(int p, bool v) {
        if (v)
            w[p >> 6] |= uint64_t(1) << (p & 63);
        else
            w[p >> 6] &= ~(uint64_t(1) << (p & 63));
    }
};

Bits operator|(const Bits& a, const Bits& b) {
    Bits r;
    for (int k = 0; k < 4; ++k) r.w[k] = a.w[k] | b.w[k];
    return r;
}

int differing(const Bits& a, const Bits& b) {
    int n = 0;
    for (int k = 0; k < 4; ++k) n += __builtin_popcountll(a.w[k] ^ b.w[k]);
    return n;
}

Bits to_bits(const uint16_t rows[16]) {
    Bits b;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) b.set(r * 16 + c, rows[r] >> (15 - c) & 1);
    return b;
}

struct Syllable {
    Bits target;
    int piece[3];  // initial, medial, final (none)
};

struct Fit {
    std::vector<Syllable> syl;
    std::vector<std::vector<int>> users;  // piece -> syllables
    std::vector<Bits> piece;

    // OR of the pieces of syllable t other than slot k.
    Bits others(int t, int k) const {
        Bits r;
        for (int j = 0; j < 3; ++j)
            if (j != k && syl[size_t(t)].piece[j] != none) r = r | piece[size_t(syl[size_t(t)].piece[j])];
        return r;
    }
    Bits composed(int t) const { return others(t, -1); }
};

Fit make_fit(const std::vector<Glyph>& font) {
    Fit f;
    f.syl.resize(n_syllables);
    f.users.resize(n_pieces);
    f.piece.resize(n_pieces);
    for (int s = 0; s < n_syllables; ++s) {
        int i = s / 588 + 1, m = (s / 28) % 21 + 1, fi = s % 28;
        int r = fi ? 1 : 0;
        Syllable& y = f.syl[size_t(s)];
        uint16_t rows[16];
        cell16(any_width(font, uint32_t(0xAC00 + s)), rows);
        y.target = to_bits(rows);
        y.piece[0] = _fontindex10x4x4[0][r][m] * n_initial + i - 1;
        y.piece[1] = base_medial + _fontindex10x4x4[1][r][i] * n_medial + m - 1;
        y.piece[2] = fi ? base_final + _fontindex10x4x4[2][r][m] * n_final + fi - 1 : none;
        for (int k = 0; k < 3; ++k)
            if (y.piece[k] != none) f.users[size_t(y.piece[k])].push_back(s);
    }
    return f;
}

// Which slot of syllable t holds piece g.
int slot_of(const Fit& f, int t, int g) {
    for (int k = 0; k < 3; ++k)
        if (f.syl[size_t(t)].piece[k] == g) return k;
    return -1;
}

// Start: each piece holds the pixels that every syllable using it has.
void fit_common(Fit& f) {
    for (int g = 0; g < n_pieces; ++g) {
        Bits b;
        for (int k = 0; k < 4; ++k) b.w[k] = ~uint64_t(0);
        for (int t : f.users[size_t(g)])
            for (int k = 0; k < 4; ++k) b.w[k] &= f.syl[size_t(t)].target.w[k];
        if (f.users[size_t(g)].empty()) b = Bits{};
        f.piece[size_t(g)] = b;
    }
}

// One round of exact coordinate descent on the total of differing pixels:
// a piece's pixel only matters in syllables where the other pieces leave it
// clear, and there the majority of the targets decides. Returns the number
// of pixels changed.
int fit_round(Fit& f) {
    int changed = 0;
    for (int g = 0; g < n_pieces; ++g) {
        int on[256] = {}, off[256] = {};
        for (int t : f.users[size_t(g)]) {
            Bits o = f.others(t, slot_of(f, t, g));
            const Bits& tg = f.syl[size_t(t)].target;
            for (int p = 0; p < 256; ++p)
                if (!o.get(p)) ++(tg.get(p) ? on : off)[p];
        }
        Bits& b = f.piece[size_t(g)];
        for (int p = 0; p < 256; ++p) {
            bool v = on[p] > off[p] || (on[p] == off[p] && b.get(p));
            if (v != b.get(p)) {
                b.set(p, v);
                ++changed;
            }
        }
    }
    return changed;
}

void report(const Fit& f, const char* stage) {
    long diff = 0;
    int same = 0;
    for (int t = 0; t < n_syllables; ++t) {
        int d = differing(f.composed(t), f.syl[size_t(t)].target);
        diff += d;
        same += d == 0;
    }
    std::fprintf(stderr, "fontgen: %s: %d identical, %.3f differing\n", stage, same, double(diff) / n_syllables);
}

std::vector<uint8_t> make_han(const std::vector<Glyph>& font) {
    Fit f = make_fit(font);
    fit_common(f);
    report(f, "common");
    for (int round = 1; round <= 50; ++round) {
        int changed = fit_round(f);
        report(f, "round");
        if (!changed) break;
    }
    std::vector<uint8_t> out;
    for (const Bits& b : f.piece) {
        uint16_t rows[16] = {};
        for (int p = 0; p < 256; ++p)
            if (b.get(p)) rows[p / 16] |= uint16_t(0x8000 >> (p % 16));
        put16x16(out, rows);
    }
    return out;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, size_t expected) {
    if (bytes.size() != expected) {
        std::fprintf(stderr, "fontgen: %s came out %zu bytes, not %zu\n", path.c_str(), bytes.size(), expected);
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
    std::vector<Glyph> font = load_hex(argv[1]);
    std::string dir = argv[2];
    bool ok = write_file(dir + "/ENGKOP.FNT", make_eng(font), 2048) &&
              write_file(dir + "/EGRKOP.FNT", make_egr(font), 2048) &&
              write_file(dir + "/KSSKOP.FNT", make_kss(font), 36096) &&
              write_file(dir + "/HGRKOP.FNT", make_hgr(font), 4096) &&
              write_file(dir + "/HANKOP.FNT", make_han(font), 12224);
    return ok ? 0 : 1;
}
