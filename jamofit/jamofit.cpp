// A syllable is the OR of one initial, one medial and (maybe) one final
// piece, each from the set that the selection table names. Since an OR acts
// pixel by pixel, each of the 256 pixel positions is a problem of its own:
// which pieces have ink there, so that as few syllables as possible come out
// wrong at that pixel. A vote gives the start (ink where every syllable
// using the piece has ink), descent and annealing the rest.
#include "jamofit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ascii.h"
#include "charset.h"
#include "fontfile.h"
#include "formats.h"
#include "problem.h"
#include "johab.h"

namespace jamofit {

Problem problem(const Layout& l, const std::vector<Cell>& target, const std::vector<uint8_t>& known) {
    Problem h;
    h.n_pieces = piece_count(l);
    h.users.resize(size_t(h.n_pieces));
    for (int s = 0; s < n_syllables; ++s) {
        if (!known[size_t(s)]) continue;
        int k = int(h.code.size());
        std::array<int, 3> p;
        pieces_of(l, s, p.data());
        for (int g : p)
            if (g != none) h.users[size_t(g)].push_back(k);
        h.code.push_back(s);
        h.piece.push_back(p);
        h.target.push_back(target[size_t(s)]);
    }
    return h;
}

bool vote_of(const Problem& h, int g, const std::vector<uint8_t>& want) {
    bool all = !h.users[size_t(g)].empty();
    for (int s : h.users[size_t(g)]) all = all && want[size_t(s)];
    return all;
}

int medial_base(const Layout& l) { return l.initial * n_initial; }
int final_base(const Layout& l) { return medial_base(l) + l.medial * n_medial; }
int piece_count(const Layout& l) { return final_base(l) + l.final * n_final; }

void pieces_of(const Layout& l, int s, int out[3]) {
    // Unicode's jamo order is the order of the jamo indices.
    syllable::parts p = syllable::split(s);
    int i = p.initial + 1, m = p.medial + 1, f = p.final;
    int r = f ? 1 : 0;
    out[0] = l.fontindex[0][r][m] * n_initial + i - 1;
    out[1] = medial_base(l) + l.fontindex[1][r][i] * n_medial + m - 1;
    out[2] = f ? final_base(l) + l.fontindex[2][r][m] * n_final + f - 1 : none;
}

namespace {

// One pixel position. Cost = wrong syllables x `weight` + pieces that differ
// from `prior` (the vote): among equally good answers the one nearest the
// plain jamo shapes wins, so that a piece drawn alone (a lone letter) still
// looks like its letter.
struct Plane {
    static constexpr long weight = 1024;  // above any possible prior term
    const Problem& h;
    int n_syl, n_pieces;
    std::vector<uint8_t> want, ink, prior;
    std::vector<int> lit;  // per syllable: how many of its pieces have ink

    Plane(const Problem& pr, int pixel)
        : h(pr),
          n_syl(int(pr.code.size())),
          n_pieces(pr.n_pieces),
          want(size_t(n_syl)),
          ink(size_t(n_pieces)),
          prior(size_t(n_pieces)),
          lit(size_t(n_syl)) {
        for (int s = 0; s < n_syl; ++s) want[size_t(s)] = wants(h, s, pixel);
        for (int g = 0; g < n_pieces; ++g) prior[size_t(g)] = ink[size_t(g)] = vote_of(h, g, want);
        for (int s = 0; s < n_syl; ++s)
            for (int g : h.piece[size_t(s)])
                if (g != none) lit[size_t(s)] += ink[size_t(g)];
    }

    long wrong() const {
        long n = 0;
        for (int s = 0; s < n_syl; ++s) n += (lit[size_t(s)] > 0) != want[size_t(s)];
        return n;
    }
    long cost() const {
        long c = wrong() * weight;
        for (int g = 0; g < n_pieces; ++g) c += ink[size_t(g)] != prior[size_t(g)];
        return c;
    }
    // Change of cost if piece g's ink were flipped.
    long delta(int g) const {
        int step = ink[size_t(g)] ? -1 : 1;
        long d = ink[size_t(g)] == prior[size_t(g)] ? 1 : -1;
        for (int s : h.users[size_t(g)]) {
            bool before = lit[size_t(s)] > 0, after = lit[size_t(s)] + step > 0;
            if (before != after) d += before == bool(want[size_t(s)]) ? weight : -weight;
        }
        return d;
    }
    void flip(int g) {
        int step = ink[size_t(g)] ? -1 : 1;
        for (int s : h.users[size_t(g)]) lit[size_t(s)] += step;
        ink[size_t(g)] ^= 1;
    }
    // Flip single pieces while that helps.
    void descend() {
        for (bool again = true; again;) {
            again = false;
            for (int g = 0; g < n_pieces; ++g)
                if (delta(g) < 0) {
                    flip(g);
                    again = true;
                }
        }
    }
    void set(const std::vector<uint8_t>& to) {
        for (int g = 0; g < n_pieces; ++g)
            if (ink[size_t(g)] != to[size_t(g)]) flip(g);
    }
    // Annealing out of the descent's local minimum: a worsening flip by e
    // wrong syllables is taken with chance q^e, q falling to 0. Integer
    // arithmetic and a fixed generator keep the result the same everywhere.
    void anneal(uint64_t seed, long steps) {
        long cur = cost(), best = cur;
        std::vector<uint8_t> kept = ink;
        uint64_t x = seed;
        auto next = [&x] {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            return x;
        };
        constexpr long stages = 100;
        for (long k = 0; k < steps; ++k) {
            uint64_t q = uint64_t(39322 * (stages - k * stages / steps) / stages);  // 0.6 of 65536 down to 0
            int g = int(next() % uint64_t(n_pieces));
            long d = delta(g);
            if (d > 0) {
                uint64_t chance = 65536;
                for (long e = (d + weight - 1) / weight; e > 0 && chance; --e) chance = chance * q >> 16;
                if ((next() & 0xFFFF) >= chance) continue;
            }
            flip(g);
            cur += d;
            if (cur < best) {
                best = cur;
                kept = ink;
            }
        }
        set(kept);
    }
};

}  // namespace

Report measure(const Layout& l, const std::vector<Cell>& pieces, const std::vector<Cell>& target,
               const std::vector<uint8_t>& known) {
    Report rep;
    std::vector<Worst> all;
    for (int s = 0; s < n_syllables; ++s) {
        if (!known[size_t(s)]) continue;
        int p[3];
        pieces_of(l, s, p);
        int d = 0;
        for (int r = 0; r < 16; ++r) {
            uint16_t row = 0;
            for (int g : p)
                if (g != none) row |= pieces[size_t(g)][size_t(r)];
            d += __builtin_popcount(unsigned(row ^ target[size_t(s)][size_t(r)]));
        }
        rep.known++;
        rep.differing += d;
        rep.identical += d == 0;
        if (d) all.push_back({s, d});
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const Worst& a, const Worst& b) { return a.pixels > b.pixels; });
    if (all.size() > 20) all.resize(20);
    rep.worst = std::move(all);
    return rep;
}

std::vector<Cell> fit(const Layout& l, const std::vector<Cell>& target, const std::vector<uint8_t>& known,
                      long steps, Report* report) {
    Problem h = problem(l, target, known);
    std::vector<Cell> glyph(size_t(h.n_pieces), Cell{});
    for (int pixel = 0; pixel < 256; ++pixel) {
        Plane pl(h, pixel);
        pl.descend();
        pl.anneal(0x9E3779B97F4A7C15ull * uint64_t(pixel + 1), steps);
        pl.descend();
        for (int g = 0; g < h.n_pieces; ++g)
            if (pl.ink[size_t(g)]) glyph[size_t(g)][size_t(pixel / 16)] |= uint16_t(0x8000 >> (pixel % 16));
    }
    if (report) *report = measure(l, glyph, target, known);
    return glyph;
}

std::vector<uint8_t> font_bytes(const std::vector<Cell>& pieces) {
    std::vector<uint8_t> out;
    out.reserve(pieces.size() * 32);
    for (const Cell& g : pieces)
        for (uint16_t row : g) {
            out.push_back(uint8_t(row >> 8));
            out.push_back(uint8_t(row));
        }
    return out;
}

std::string report_text(const Report& r) {
    char line[160];
    std::string out;
    std::snprintf(line, sizeof line, "syllables identical: %d / %d, mean differing pixels: %.2f\n",
                  r.identical, r.known, r.mean());
    out += line;
    if (r.bound >= 0) {
        std::snprintf(line, sizeof line, "bound: no fit makes more than %d / %d exact (%s)\n", r.bound, r.known,
                      r.proven ? "the best possible" : "not shown to be reachable");
        out += line;
    }
    if (!r.groups.empty()) {
        // Jamo letters, three bytes each in UTF-8, in jamo index order.
        static const char medials[] = "ㅏㅐㅑㅒㅓㅔㅕㅖㅗㅘㅙㅚㅛㅜㅝㅞㅟㅠㅡㅢㅣ";
        static const char finals[] = "ㄱㄲㄳㄴㄵㄶㄷㄹㄺㄻㄼㄽㄾㄿㅀㅁㅂㅄㅅㅆㅇㅈㅊㅋㅌㅍㅎ";
        out += "missed whole (medial+final):";
        int part = 0;
        for (const Group& g : r.groups) {
            if (g.missed < g.known) {
                part++;
                continue;
            }
            out += " " + std::string(medials + 3 * (g.medial - 1), 3) + "+";
            out += g.final ? std::string(finals + 3 * (g.final - 1), 3) : std::string("-");
        }
        out += part ? ", and " + std::to_string(part) + " groups in part\n" : std::string("\n");
    }
    if (r.worst.empty()) return out;
    out += "worst:";
    for (const Worst& w : r.worst) {
        char u8[5] = {};
        utf8::encode(syllable::first + uint32_t(w.syllable), u8);
        std::snprintf(line, sizeof line, " %s %d", u8, w.pixels);
        out += line;
    }
    out += "\n";
    return out;
}

namespace {

// A KS X 1001 code (row and cell, each 0x21..0x7E, as BDF writes them) as a
// syllable, through the C library's table.
int ks_syllable(const charset::ToUnicode& ks, int32_t code) {
    if (code < 0x2121 || code > 0x7E7E || (code & 0xFF) < 0x21 || (code & 0xFF) > 0x7E) return none;
    return syllable::of(uint32_t(ks(code)));
}

bool ks_registry(const std::string& reg) {
    std::string r = ascii::uppered(reg);
    return r.rfind("KSC5601", 0) == 0 || r.rfind("KSX1001", 0) == 0;
}

int property(const formats::GlyphSet& s, const char* name) {
    size_t n = std::strlen(name);
    for (const std::string& p : s.properties)
        if (p.size() > n && p.compare(0, n, name) == 0 && p[n] == ' ')
            return int(std::clamp(std::strtol(p.c_str() + n + 1, nullptr, 10), -1L, 100000L));
    return -1;
}

}  // namespace

bool syllables_of(const formats::GlyphSet& s, std::vector<Cell>* target, std::vector<uint8_t>* known,
                  std::string* error) {
    bool ks = ks_registry(s.registry);
    if (!s.unicode_codes() && !ks) {
        *error =
            s.registry.empty() ? "the font's glyphs have no codes" : "no syllables in charset " + s.registry;
        return false;
    }
    if (s.width != 16 || s.height < 16) {
        *error = "the glyphs are " + std::to_string(s.width) + " x " + std::to_string(s.height) +
                 ", not 16 x 16 syllables";
        return false;
    }
    charset::ToUnicode to_unicode(ks ? "KSX1001" : "", "");
    if (ks && !to_unicode.known()) {
        *error = "the C library has no EUC-KR table";
        return false;
    }
    std::vector<const formats::Glyph*> at(n_syllables, nullptr);
    for (const formats::Glyph& g : s.glyphs) {
        int k = ks ? ks_syllable(to_unicode, g.code) : g.code >= 0 ? syllable::of(uint32_t(g.code)) : none;
        if (k != none && !at[size_t(k)]) at[size_t(k)] = &g;
    }
    // A taller cell: the 16 rows from the font's ascent above the baseline,
    // or else the 16 that hold the syllables' ink.
    int lo = s.height, hi = -1;
    for (const formats::Glyph* g : at)
        for (int y = 0; g && y < s.height; ++y)
            for (int x = 0; x < 16; ++x)
                if (formats::ink(s, *g, x, y)) lo = std::min(lo, y), hi = std::max(hi, y);
    int top = 0, ascent = property(s, "FONT_ASCENT");
    if (s.height > 16 && ascent >= 0 && s.descent != formats::unknown_descent)
        top = int(std::clamp(long(s.height) - s.descent - ascent, 0L, long(s.height - 16)));
    if (hi >= 0 && (lo < top || hi >= top + 16)) {
        if (hi - lo >= 16) {
            *error = "the syllables are taller than 16 rows";
            return false;
        }
        top = std::min(lo, s.height - 16);
    }
    target->assign(n_syllables, Cell{});
    known->assign(n_syllables, 0);
    int count = 0;
    for (int k = 0; k < n_syllables; ++k) {
        const formats::Glyph* g = at[size_t(k)];
        if (!g) continue;
        (*known)[size_t(k)] = 1;
        count++;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (formats::ink(s, *g, x, top + y)) (*target)[size_t(k)][size_t(y)] |= uint16_t(0x8000 >> x);
    }
    if (!count) {
        *error = "the font has no Hangul syllables";
        return false;
    }
    return true;
}

namespace {

formats::GlyphSet piece_set(const std::vector<Cell>& pieces) {
    formats::GlyphSet set;
    set.width = set.height = 16;
    std::vector<uint8_t> bytes = font_bytes(pieces);
    for (size_t g = 0; g < pieces.size(); ++g) {
        formats::Glyph glyph;
        glyph.bits.assign(bytes.begin() + long(g * 32), bytes.begin() + long(g * 32 + 32));
        set.glyphs.push_back(std::move(glyph));
    }
    return set;
}

}  // namespace

bool fit_set(const Layout& l, const formats::GlyphSet& in, bool exact, formats::GlyphSet* out, Report* report,
             std::string* error) {
    std::vector<Cell> target, pieces;
    std::vector<uint8_t> known;
    if (!syllables_of(in, &target, &known, error)) return false;
    if (!exact)
        pieces = fit(l, target, known, default_steps, report);
    else if (!exact_pieces(l, target, known, report, &pieces, error))
        return false;
    *out = piece_set(pieces);
    return true;
}

bool fits(const std::string& name, const formats::GlyphSet& set, std::vector<Cell>* target,
          std::vector<uint8_t>* known) {
    const formats::LibFont* lib = formats::libfont_for_name(name);
    std::string why;
    return lib && std::string(lib->name) == "HANKOP.FNT" && syllables_of(set, target, known, &why);
}

int fit_export(const char* name, const Layout& l, Report* report) {
    formats::GlyphSet& set = formats::fontout_set();
    try {
        std::vector<Cell> target;
        std::vector<uint8_t> known;
        if (!fits(name, set, &target, &known)) return 0;
        set = piece_set(fit(l, target, known, default_steps, report));
        return 1;
    } catch (const std::bad_alloc&) {
        return -1;  // the set is as it was; the editor says so and goes on
    }
}

}  // namespace jamofit
