// Jamo pieces fitted to a font of whole Hangul syllables: the method that
// builds our own HANKOP.FNT from Unifont, for the font generator, the
// converter and the editor alike. Plain C++ over glyph rows; the layout
// (set counts and set selection) is the caller's, normally the library's
// _hinfo10x4x4.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "johab.h"

namespace formats {
struct GlyphSet;
}

namespace jamofit {

constexpr int n_syllables = syllable::count;  // U+AC00 .. U+D7A3
constexpr int n_initial = 19, n_medial = 21, n_final = 27;
constexpr int none = -1;
constexpr long default_steps = 20000;
constexpr double bound_seconds = 30;  // the exact fit's solver for the bound

// 16 rows of 16 pixels, bit 15 leftmost.
using Cell = std::array<uint16_t, 16>;

struct Layout {
    int initial, medial, final;         // sets of each kind
    const uint8_t (*fontindex)[2][22];  // [kind][has final][index]
};

// The glyphs of the layout's file: all initial sets, then medial, then final.
int piece_count(const Layout& l);
int medial_base(const Layout& l);
int final_base(const Layout& l);

// The pieces of modern syllable s (U+AC00 + s) as glyph numbers of the file:
// initial, medial, final (none without a final), chosen as the library's
// composition chooses them.
void pieces_of(const Layout& l, int s, int out[3]);

struct Worst {
    int syllable;  // 0 .. 11171
    int pixels;
};

// The syllables of one medial and one final (0: none) that a fit misses.
struct Group {
    int medial;  // 1 .. 21
    int final;   // 0 .. 27
    int missed, known;
};

struct Report {
    int known = 0;             // syllables the source font has
    int identical = 0;         // of those, composed exactly as the font draws them
    long differing = 0;        // pixels wrong in all
    std::vector<Worst> worst;  // the twenty worst, most pixels first
    // The exact fit's only: at most this many syllables can any fit make
    // exact (-1: not worked out), whether the solver proved it the best
    // (then this fit reaches it), and the groups with missed syllables.
    int bound = -1;
    bool proven = false;
    std::vector<Group> groups;
    double mean() const { return known ? double(differing) / known : 0; }
};

// Fits the pieces to the syllables marked known; the others take no part.
// Deterministic: the same targets give the same pieces everywhere.
std::vector<Cell> fit(const Layout& l, const std::vector<Cell>& target, const std::vector<uint8_t>& known,
                      long steps, Report* report);

// As many syllables exact as the layout allows, then the fewest differing
// pixels on the rest, with the bound in the report (the bound's solver
// stops after `seconds`; none for 0). Takes seconds where fit() takes one.
std::vector<Cell> fit_exact(const Layout& l, const std::vector<Cell>& target, const std::vector<uint8_t>& known,
                            double seconds, Report* report);

// How the pieces compose the known syllables.
Report measure(const Layout& l, const std::vector<Cell>& pieces, const std::vector<Cell>& target,
               const std::vector<uint8_t>& known);

// The font file: 32 bytes a piece, row by row, left byte first.
std::vector<uint8_t> font_bytes(const std::vector<Cell>& pieces);

// The report as lines of text (UTF-8), each ending in a newline.
std::string report_text(const Report& r);

// The syllables of a set of whole 16 x 16 glyphs with codes (Unicode, or a
// KS X 1001 charset through its row and cell): false with a reason when it
// has none or its glyphs are not 16 x 16.
bool syllables_of(const formats::GlyphSet& s, std::vector<Cell>* target, std::vector<uint8_t>* known,
                  std::string* error);

// The whole way from a syllable font to the library's Hangul font: the
// syllables found, the pieces fitted (fast, or exact with the bound) and
// handed back as a set of the layout's glyphs, 16 x 16, for the writer.
bool fit_set(const Layout& l, const formats::GlyphSet& in, bool exact, formats::GlyphSet* out, Report* report,
             std::string* error);

// Writing `set` under `name` means fitting: the name is the library's
// Hangul font file and the set has whole syllables (then in *target,
// *known).
bool fits(const std::string& name, const formats::GlyphSet& set, std::vector<Cell>* target,
          std::vector<uint8_t>* known);

// The editor's export (Alt+W): when the set given to fontout_add goes to
// `name` by fitting, the pieces take its place and 1 is returned with the
// report; 0 when it does not; -1 when memory ran out.
int fit_export(const char* name, const Layout& l, Report* report);

}  // namespace jamofit
