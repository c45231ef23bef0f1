// Keyboard layouts and the composition automaton: one jamo at a time into
// the syllable in composition, with a per-syllable history for Backspace.
#include <array>

#include "hanin.h"
#include "ascii.h"
#include "johab.h"

namespace {

// Jamo codes, named by their romanised letter.
// clang-format off
enum : uint8_t {
    // Order matters: initial2final and the Johab table are indexed by code minus I_NONE, so moving
    // a name shifts those lookups. I_H must end up as 0x93.
    I_NONE = 0x80, I_G, I_GG, I_N, I_D, I_DD, I_R, I_M, I_B, I_BB, I_S, I_SS, I_NG, I_J, I_JJ,
    I_C, I_K, I_T, I_P, I_H
};
// clang-format on
// clang-format off
enum : uint8_t {
    M_NONE = 0xA0, M_A, M_AE, M_YA, M_YAE, M_EO, M_E, M_YEO, M_YE, M_O, M_WA, M_WAE, M_OE, M_YO,
    M_U, M_WEO, M_WE, M_WI, M_YU, M_EU, M_YI, M_I
};
// clang-format on
// clang-format off
enum : uint8_t {
    // handover is indexed by these codes minus F_NONE, so its 28 rows must stay in this order.
    F_NONE = 0xC0, F_G, F_GG, F_GS, F_N, F_NJ, F_NH, F_D, F_L, F_LG, F_LM, F_LB, F_LS, F_LT,
    F_LP, F_LH, F_M, F_B, F_BS, F_S, F_SS, F_NG, F_J, F_C, F_K, F_T, F_P, F_H
};
// clang-format on

}  // namespace

// Holds no final codes, so with this layout a final arises only when _consonant_automata converts
// an initial. Lower case 'r' gives I_G, and with Shift I_GG.
const uint8_t _alpha2hantbl2[96] = {
    ' ',  '!',  '"',  '#', '$',  '%',   '&', '\'',   // 0x20
    '(',  ')',  '*',  '+', ',',  '-',   '.', '/',    // 0x28
    '0',  '1',  '2',  '3', '4',  '5',   '6', '7',    // 0x30
    '8',  '9',  ':',  ';', '<',  '=',   '>', '?',    // 0x38
    '@',  I_M,  M_YU, I_C, I_NG, I_DD,  I_R, I_H,    // 0x40
    M_O,  M_YA, M_EO, M_A, M_I,  M_EU,  M_U, M_YAE,  // 0x48
    M_YE, I_BB, I_GG, I_N, I_SS, M_YEO, I_P, I_JJ,   // 0x50
    I_T,  M_YO, I_K,  '[', '\\', ']',   '^', '_',    // 0x58
    '`',  I_M,  M_YU, I_C, I_NG, I_D,   I_R, I_H,    // 0x60
    M_O,  M_YA, M_EO, M_A, M_I,  M_EU,  M_U, M_AE,   // 0x68
    M_E,  I_B,  I_G,  I_N, I_S,  M_YEO, I_P, I_J,    // 0x70
    I_T,  M_YO, I_K,  '{', '|',  '}',   '~', 0x7F,   // 0x78
};
// Finals have their own keys here ('k' gives I_G, 'x' gives F_G) and reach _final_automata
// directly. Entries below 0x80 are plain characters moved to other keys.
const uint8_t _alpha2hantbl390[96] = {
    ' ',  F_J,  '"',   '#',  '$',  '%',   '&',  I_T,   // 0x20
    '(',  ')',  '*',   '+',  ',',  '-',   '.',  M_O,   // 0x28
    I_K,  F_H,  F_SS,  F_B,  M_YO, M_YU,  M_YA, M_YE,  // 0x30
    M_YI, M_U,  ':',   I_B,  '2',  '=',   '3',  '?',   // 0x38
    '@',  F_D,  '!',   F_LM, F_LG, F_K,   F_GG, '/',   // 0x40
    '\'', '8',  '4',   '5',  '6',  '1',   '0',  '9',   // 0x48
    '>',  F_P,  M_YAE, F_NH, ';',  '7',   F_LH, F_T,   // 0x50
    F_BS, '<',  F_C,   '[',  '\\', ']',   '^',  '_',   // 0x58
    '`',  F_NG, M_U,   M_E,  M_I,  M_YEO, M_A,  M_EU,  // 0x60
    I_N,  I_M,  I_NG,  I_G,  I_J,  I_H,   I_S,  I_C,   // 0x68
    I_P,  F_S,  M_AE,  F_N,  M_EO, I_D,   M_O,  F_L,   // 0x70
    F_G,  I_R,  F_M,   '{',  '|',  '}',   '~',  0x7F,  // 0x78
};
const uint8_t _alpha2hantbl389[96] = {
    ' ',  F_H,  '#',  F_K,  F_LP, F_LT,  '7',   I_T,   // 0x20
    '9',  '%',  '8',  '+',  ',',  '*',   '.',   M_O,   // 0x28
    ')',  F_B,  F_SS, M_YO, M_YE, M_YU,  M_YA,  '(',   // 0x30
    M_YI, M_U,  ':',  I_B,  ',',  '=',   '.',   '!',   // 0x38
    F_J,  F_D,  '?',  F_LM, F_LG, F_NJ,  F_GG,  F_GS,  // 0x40
    '"',  '5',  '1',  '2',  '3',  '0',   '-',   '6',   // 0x48
    '~',  F_P,  F_LH, F_NH, F_LS, '4',   F_LB,  F_T,   // 0x50
    F_BS, '\'', F_C,  I_K,  '\\', ';',   M_YAE, '/',   // 0x58
    ']',  F_NG, M_U,  M_E,  M_I,  M_YEO, M_A,   M_EU,  // 0x60
    I_N,  I_M,  I_NG, I_G,  I_J,  I_H,   I_S,   I_C,   // 0x68
    I_P,  F_S,  M_AE, F_N,  M_EO, I_D,   M_O,   F_L,   // 0x70
    F_G,  I_R,  F_M,  '{',  '@',  '}',   '[',   0x7F,  // 0x78
};

const uint8_t* _alpha2hantbl = _alpha2hantbl2;

// Jamo index -> Johab field value, one row of 28 per field: the fill code,
// then the letters in jamo order as the code page has them, 0 past the last.
static constexpr auto index2code = [] {
    std::array<uint8_t, 84> t{};
    t[0] = johab::fill_initial;
    // Slot 0 of the row is the fill code, so letters sit one higher: I_G (0x81) reads t[1], which
    // is initial_code[0].
    for (int k = 0; k < 19; ++k) t[size_t(1 + k)] = johab::initial_code[k];
    t[28] = johab::fill_medial;
    for (int k = 0; k < 21; ++k) t[size_t(29 + k)] = johab::medial_code[k];
    for (int k = 0; k < 28; ++k) t[size_t(56 + k)] = johab::final_code[k];  // index 0 is the fill
    return t;
}();
// _combinehancode reads the array itself, so pointing this elsewhere does not change how syllables
// are packed.
const uint8_t* _index2code = index2code.data();

uint8_t _han[3] = {I_NONE, M_NONE, F_NONE};

// While non-zero, every step is accepted, and _hookmistyping is not called from here.
int16_t _allowmistyping = 1;
void (*_hookmistyping)(void) = nullptr;
int16_t _splitinitialdouble = 1;
// Governs only the split_vowel pairs; those in complex_vowel combine whatever this says.
int16_t _splitmedialcomplex = 1;
// Works both ways: whether two equal finals join into a double, and whether a double is divided
// when a vowel follows.
int16_t _splitfinaldouble = 0;
int16_t _splitfinalcomplex = 1;
// When 0, a consonant typed after a vowel starts a new syllable, and a following vowel takes
// nothing from the final.
int16_t _initial2final = 1;

// ---- Rule tables, searched in this order ------------------------------------

static const uint8_t dbl_initial_single[5] = {I_G, I_D, I_B, I_S, I_J};
static const uint8_t dbl_final_single[5] = {F_G, F_D, F_B, F_S, F_J};
static const uint8_t dbl_initial[5] = {I_GG, I_DD, I_BB, I_SS, I_JJ};
// Parallel to dbl_final_single. F_NONE marks letters whose double does not exist as a final, and
// combinefinal skips them.
static const uint8_t dbl_final[5] = {F_GG, F_NONE, F_NONE, F_SS, F_NONE};

// Indexed by initial code minus I_NONE. F_NONE at I_DD, I_BB and I_JJ means the consonant cannot
// close a syllable.
static const uint8_t initial2final[20] = {F_NONE, F_G,  F_GG, F_N, F_D,    F_NONE, F_L, F_M, F_B, F_NONE,
                                          F_S,    F_SS, F_NG, F_J, F_NONE, F_C,    F_K, F_T, F_P, F_H};

struct vowelrule_t {
    uint8_t first, second, result;
};
static const vowelrule_t complex_vowel[7] = {{M_O, M_A, M_WA},   {M_O, M_AE, M_WAE}, {M_O, M_I, M_OE},
                                             {M_U, M_EO, M_WEO}, {M_U, M_E, M_WE},   {M_U, M_I, M_WI},
                                             {M_EU, M_I, M_YI}};
// Results can chain with complex_vowel: M_O and M_A give M_WA, then M_I turns that into M_WAE.
static const vowelrule_t split_vowel[6] = {{M_A, M_I, M_AE},   {M_YA, M_I, M_YAE}, {M_EO, M_I, M_E},
                                           {M_YEO, M_I, M_YE}, {M_WA, M_I, M_WAE}, {M_WEO, M_I, M_WE}};

// The second consonant is kept both as an initial and as a final code.
struct finalrule_t {
    uint8_t first, second_initial, second_final, result;
};
// The HO_COMPLEX rows of handover refer to these by position, so a reordering here must be
// repeated there.
static const finalrule_t complex_final[11] = {
    {F_G, I_S, F_S, F_GS}, {F_N, I_J, F_J, F_NJ}, {F_N, I_H, F_H, F_NH}, {F_L, I_G, F_G, F_LG},
    {F_L, I_M, F_M, F_LM}, {F_L, I_B, F_B, F_LB}, {F_L, I_S, F_S, F_LS}, {F_L, I_T, F_T, F_LT},
    {F_L, I_P, F_P, F_LP}, {F_L, I_H, F_H, F_LH}, {F_B, I_S, F_S, F_BS}};

// What a following vowel takes over from a final.
enum : uint8_t { HO_NONE, HO_SINGLE, HO_DOUBLE, HO_COMPLEX };
struct handover_t {
    uint8_t kind, value;  // initial code, or index into the doubling / complex table
};
// Indexed by final code minus F_NONE: F_LG (0xC9) is entry 9, HO_COMPLEX 3, the F_L plus I_G row
// of complex_final.
static const handover_t handover[28] = {
    {HO_NONE, 0},     {HO_SINGLE, I_G},  {HO_DOUBLE, 0},   {HO_COMPLEX, 0},  {HO_SINGLE, I_N},
    {HO_COMPLEX, 1},  {HO_COMPLEX, 2},   {HO_SINGLE, I_D}, {HO_SINGLE, I_R}, {HO_COMPLEX, 3},
    {HO_COMPLEX, 4},  {HO_COMPLEX, 5},   {HO_COMPLEX, 6},  {HO_COMPLEX, 7},  {HO_COMPLEX, 8},
    {HO_COMPLEX, 9},  {HO_SINGLE, I_M},  {HO_SINGLE, I_B}, {HO_COMPLEX, 10}, {HO_SINGLE, I_S},
    {HO_DOUBLE, 3},   {HO_SINGLE, I_NG}, {HO_SINGLE, I_J}, {HO_SINGLE, I_C}, {HO_SINGLE, I_K},
    {HO_SINGLE, I_T}, {HO_SINGLE, I_P},  {HO_SINGLE, I_H}};

// ---- History -------------------------------------------------------------------

static uint8_t histcount;
// One snapshot per accepted step; the entry at histcount - 1 is the syllable as it stands now, not
// the one before it.
static uint8_t history[8][3];

void _resetautomaton(void) { histcount = 0; }

static void copy3(uint8_t* to, const uint8_t* from) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

static void pushhistory(const uint8_t* s) {
    copy3(history[histcount], s);
    if (histcount < 7) ++histcount;  // at 7 the eighth slot is overwritten
}

// ---- Layout -------------------------------------------------------------------------

int16_t alpha2han(int16_t ch) {
    // Scan codes, -1 and control characters pass through unchanged, which also keeps the table
    // index within 0 to 94.
    if (ch < 0x20 || ch > 0x7E) return ch;
    // Case comes from the Shift keys, so Caps Lock does not change the jamo.
    ch = int16_t(shiftstatus(3) ? ascii::upper(char(ch)) : ascii::lower(char(ch)));
    // The result may be a jamo code or a plain character, so the caller has to tell them apart by
    // value.
    return _alpha2hantbl[ch - 0x20];
}

// ---- Syllables ------------------------------------------------------------------------

int16_t _isfixed(const uint8_t* s) { return s[0] == I_NONE && s[1] == M_NONE && s[2] == F_NONE; }

void _inithanindex(uint8_t* s) {
    s[0] = I_NONE;
    s[1] = M_NONE;
    s[2] = F_NONE;
}

// An empty s means a new composition, so old snapshots are dropped. Clearing n lets callers test
// afterwards whether the step opened another syllable.
static void startautomata(const uint8_t* s, uint8_t* n) {
    if (_isfixed(s)) histcount = 0;
    _inithanindex(n);
}

static int doubling(uint8_t initial) {
    for (int k = 0; k < 5; ++k)
        if (dbl_initial_single[k] == initial) return k;
    return -1;
}

// x is the second consonant, as an initial code or (as_final) a final code.
static int combinefinal(uint8_t* s, int16_t x, int as_final) {
    // F_G followed by I_G becomes F_GG only with this setting; otherwise the second consonant is
    // left for the caller to place in n.
    if (_splitfinaldouble)
        for (int k = 0; k < 5; ++k)
            if (s[2] == dbl_final_single[k] &&
                x == (as_final ? dbl_final_single[k] : dbl_initial_single[k]) && dbl_final[k] != F_NONE) {
                s[2] = dbl_final[k];
                return 1;
            }
    if (_splitfinalcomplex)
        for (const finalrule_t& r : complex_final)
            if (s[2] == r.first && x == (as_final ? r.second_final : r.second_initial)) {
                s[2] = r.result;
                return 1;
            }
    // Nothing in s has changed at this point, so the caller can safely start a new syllable with
    // x.
    return 0;
}

static int combinemedial(uint8_t* s, int16_t v) {
    if (_splitmedialcomplex)
        for (const vowelrule_t& r : split_vowel)
            if (s[1] == r.first && v == r.second) {
                s[1] = r.result;
                return 1;
            }
    for (const vowelrule_t& r : complex_vowel)
        if (s[1] == r.first && v == r.second) {
            s[1] = r.result;
            return 1;
        }
    return 0;
}

// Moves the last consonant of s to the start of n before a vowel: with F_LG, s keeps F_L and n
// gets I_G.
static void handfinalover(uint8_t* s, uint8_t* n) {
    if (s[2] < F_NONE || s[2] > F_H) return;
    const handover_t& h = handover[s[2] - F_NONE];
    switch (h.kind) {
    case HO_COMPLEX:
        // With the setting off, s keeps its whole final and n gets no initial, so the vowel will
        // stand alone in n.
        if (_splitfinalcomplex) {
            s[2] = complex_final[h.value].first;
            n[0] = complex_final[h.value].second_initial;
        }
        break;
    case HO_DOUBLE:
        if (_splitfinaldouble) {
            s[2] = dbl_final_single[h.value];
            n[0] = dbl_initial_single[h.value];
        } else {
            // The double moves as one letter: F_SS leaves s without a final and n starts with
            // I_SS.
            s[2] = F_NONE;
            n[0] = dbl_initial[h.value];
        }
        break;
    case HO_SINGLE:
        s[2] = F_NONE;
        n[0] = h.value;
        break;
    }
}

void _consonant_automata(int16_t c, uint8_t* s, uint8_t* n) {
    startautomata(s, n);
    // Also fills the gap when a vowel was typed first, since the medial is not looked at.
    if (s[0] == I_NONE) {
        s[0] = uint8_t(c);
    } else if (s[2] == F_NONE) {
        if (s[1] == M_NONE) {
            if (_splitinitialdouble && s[0] == c && doubling(s[0]) >= 0)
                s[0] = dbl_initial[doubling(s[0])];
            else
                n[0] = uint8_t(c);
        } else {
            // The range test guards the 20-entry table. I_DD, I_BB and I_JJ map to F_NONE, so the
            // next line sends them to n instead.
            if (_initial2final && c >= I_NONE && c <= I_H) s[2] = initial2final[c - I_NONE];
            if (s[2] == F_NONE) n[0] = uint8_t(c);
        }
    } else if (!(_initial2final && combinefinal(s, c, 0))) {
        n[0] = uint8_t(c);
    }
}

void _vowel_automata(int16_t v, uint8_t* s, uint8_t* n) {
    startautomata(s, n);
    // Taken even if the initial is missing; whether that is acceptable is decided later by
    // _checkillegalfillcode.
    if (s[1] == M_NONE) {
        s[1] = uint8_t(v);
    } else if (s[2] == F_NONE) {
        if (!combinemedial(s, v)) n[1] = uint8_t(v);
    } else {
        // Must run before the medial is stored, as it shortens s and supplies the initial that the
        // vowel joins.
        if (_initial2final) handfinalover(s, n);
        n[1] = uint8_t(v);
    }
}

void _final_automata(int16_t f, uint8_t* s, uint8_t* n) {
    startautomata(s, n);
    if (s[2] == F_NONE)
        s[2] = uint8_t(f);
    else if (!combinefinal(s, f, 1))
        n[2] = uint8_t(f);
}

int16_t _checkillegalfillcode(const uint8_t* s, const uint8_t* n) {
    // Illegal are a vowel without an initial and a final without a vowel, in either syllable. The
    // last clause catches a syllable abandoned as a bare initial, such as I_G followed by I_N.
    return (s[0] == I_NONE && s[1] != M_NONE) || (s[1] == M_NONE && s[2] != F_NONE) ||
           (n[0] == I_NONE && n[1] != M_NONE) || (n[1] == M_NONE && n[2] != F_NONE) ||
           (!_isfixed(n) && s[1] == M_NONE && s[2] == F_NONE);
}

void _accepthan(const uint8_t* s, const uint8_t* n) {
    if (_isfixed(n)) {
        pushhistory(s);
        return;
    }
    // Backspace now works on n, so the snapshots of the finished syllable are dropped.
    histcount = 0;
    if (n[1] != M_NONE) {
        // the taken-over consonant alone comes first, as if typed first
        uint8_t alone[3] = {n[0], M_NONE, n[2]};
        // After I_G, M_A, I_N, M_A the new syllable is I_N with M_A; this extra snapshot lets one
        // Backspace leave I_N rather than nothing.
        pushhistory(alone);
    }
    pushhistory(n);
}

void _backspace_automata(uint8_t* s) {
    // The top entry is the current state, so it is discarded first and the one beneath restored.
    // With I_G, M_A recorded, I_G remains.
    if (histcount > 0) --histcount;
    if (histcount > 0)
        copy3(s, history[histcount - 1]);
    else
        _inithanindex(s);
}

// The automaton of c's class, on s with a fresh n.
static void automata(int16_t c, uint8_t* s, uint8_t* n) {
    // Tested from the highest range down with no lower check, so c must already be a jamo code.
    if (c >= F_NONE)
        _final_automata(c, s, n);
    else if (c >= M_NONE)
        _vowel_automata(c, s, n);
    else
        _consonant_automata(c, s, n);
}

static bool refused(const uint8_t* s, const uint8_t* n) {
    return !_allowmistyping && _checkillegalfillcode(s, n);
}

int16_t _hanautomata(int16_t c, uint8_t* s, uint8_t* n) {
    uint8_t saved[3];
    // The automata edit s in place, so refusing a step needs this copy to undo it.
    copy3(saved, s);
    automata(c, s, n);
    if (refused(s, n)) {
        copy3(s, saved);
        _inithanindex(n);
        if (_hookmistyping) _hookmistyping();
        return HAN_REFUSED;
    }
    // Recorded only after the refusal test, so Backspace never returns to a rejected state.
    _accepthan(s, n);
    return _isfixed(n) ? HAN_INTO : HAN_NEW;
}

int16_t _hanpeek(int16_t c, const uint8_t* s) {
    uint8_t t[3], n[3];
    copy3(t, s);
    // startautomata clears the shared count even when working on a copy; without the restore,
    // peeking would alter what Backspace does.
    uint8_t count = histcount;  // an empty syllable restarts the history
    automata(c, t, n);
    histcount = count;
    if (refused(t, n)) return HAN_REFUSED;
    return _isfixed(n) ? HAN_INTO : HAN_NEW;
}

void _combinehancode(char* buf, int16_t pos, const uint8_t* s) {
    // Codes outside their role's range pack as 0 rather than read past the table.
    auto field = [](uint8_t code, uint8_t base, int section) -> unsigned {
        // The rows lie end to end, so F_H reads 2 * 28 + 27 = 83, the last entry.
        return code >= base && code < base + 28 ? index2code[section * 28 + code - base] : 0;
    };
    // Absent parts yield their fill codes, so a lone consonant or vowel can be packed as well.
    unsigned i = field(s[0], I_NONE, 0), m = field(s[1], M_NONE, 1), f = field(s[2], F_NONE, 2);
    uint16_t code = johab::pack(uint8_t(i), uint8_t(m), uint8_t(f));
    // High byte first. Exactly two bytes are written and no terminator, so buf needs room up to
    // pos + 1.
    buf[pos] = char(code >> 8);
    buf[pos + 1] = char(code & 0xFF);
}
