// The composition automaton on its own: keys through a layout table, one
// composition step each, the finished syllables and the one left in
// composition compared with the Johab codes the rules give.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hangul.h"

namespace {

// Feeds jamo codes to the composition automaton one at a time and compares packed Johab codes with
// those the rules give. A syllable is three bytes: initial, medial and final. Each key changes it
// in place, is refused, or finishes it and begins another in a second array, which the caller must
// copy back before the next key. The rule switches and the refusal hook are globals, so they are
// set before each case and put back to the defaults afterwards.
struct Options {
    int16_t mistyping = 1, initialdouble = 1, medialcomplex = 1, finaldouble = 0, finalcomplex = 1,
            initial2final = 1;
    const uint8_t* layout = _alpha2hantbl2;
};

// One typing sequence with its outcome: the syllables finished on the way in order, the code still
// in composition, and how often the hook reported a refusal. An empty initializer for the options
// means the defaults of Options.
struct Case {
    const char* what;
    const char* keys;  // '\b' undoes the last jamo
    std::vector<uint16_t> finished;
    uint16_t composing;  // 0: nothing left
    int refused;
    Options opt;
};

int refusals;
void count_refusal() { ++refusals; }

// The casts to unsigned bytes keep a lead byte such as 0xD0 from being sign-extended where char is
// signed; 0xD0 and 0x65 give 0xD065.
uint16_t code(const char* b) { return uint16_t(uint8_t(b[0]) << 8 | uint8_t(b[1])); }

uint16_t pack(const uint8_t* s) {
    char b[2];
    _combinehancode(b, 0, s);
    return code(b);
}

// Returns the defaults with a single switch changed, so a table row names just the option it
// depends on.
Options with(int16_t Options::*field, int16_t v) {
    Options o;
    o.*field = v;
    return o;
}

const std::vector<Case>& cases() {
    static const Options layout390 = [] {
        Options o;
        o.layout = _alpha2hantbl390;
        return o;
    }();
    // A code is a set top bit and three 5-bit fields. "gks" packs to 0xD065, with fields 20, 3 and
    // 5. A further "k" takes the final away: 0xD061 is finished, its last field now 1 for no
    // final, and 0x9061 is left in composition.
    static const std::vector<Case> table = {
        {"initial, vowel, final", "gks", {}, 0xD065, 0, {}},
        {"a vowel takes the final over", "gksk", {0xD061}, 0x9061, 0, {}},
        {"complex final", "ekfr", {}, 0x946A, 0, {}},
        {"a complex final gives up its second half", "ekfrk", {0x9469}, 0x8861, 0, {}},
        {"without complex finals the consonant starts a syllable",
         "ekfrk",
         {0x9469},
         0x8861,
         0,
         with(&Options::finalcomplex, 0)},
        {"no complex final when the option is off",
         "ekfr",
         {0x9469},
         0x8841,
         0,
         with(&Options::finalcomplex, 0)},
        {"double consonant with Shift as a final", "rkR", {}, 0x8863, 0, {}},
        {"a double final moves over whole", "rkRk", {0x8861}, 0x8C61, 0, {}},
        {"the same consonant twice doubles the initial", "rr", {}, 0x8C41, 0, {}},
        {"no doubled initial when the option is off",
         "rr",
         {0x8841},
         0x8841,
         0,
         with(&Options::initialdouble, 0)},
        {"a consonant that cannot double starts a syllable", "ss", {0x9041}, 0x9041, 0, {}},
        {"complex vowel in one key", "rho", {}, 0x89E1, 0, {}},
        {"split vowel rule after a complex vowel", "rhkl", {}, 0x89E1, 0, {}},
        {"without split vowels ㅘ+ㅣ is no rule",
         "rhkl",
         {0x89C1},
         0x87A1,
         0,
         with(&Options::medialcomplex, 0)},
        {"ㅘ+ㅐ is no rule", "rhko", {0x89C1}, 0x8481, 0, {}},
        {"final ㄱ then ㄱ starts a syllable", "rkrr", {0x8862}, 0x8841, 0, {}},
        {"final ㄱ then ㄱ doubles with the option", "rkrr", {}, 0x8863, 0, with(&Options::finaldouble, 1)},
        {"a doubled final gives up its second half",
         "rkrrk",
         {0x8862},
         0x8861,
         0,
         with(&Options::finaldouble, 1)},
        {"a second ㄷ becomes the final", "eke", {}, 0x9468, 0, {}},
        {"ㄸ cannot be a final", "ekE", {0x9461}, 0x9841, 0, {}},
        {"a vowel alone", "k", {}, 0x8461, 0, {}},
        {"a consonant fills the missing initial", "kr", {}, 0x8861, 0, {}},
        {"initials stay initials without the two-set behaviour",
         "rkr",
         {0x8861},
         0x8841,
         0,
         with(&Options::initial2final, 0)},
        {"mistyping: a first vowel is refused", "k", {}, 0, 1, with(&Options::mistyping, 0)},
        {"mistyping: two consonants are refused", "rs", {}, 0x8841, 1, with(&Options::mistyping, 0)},
        {"mistyping: a vowel-only syllable is refused", "rkj", {}, 0x8861, 1, with(&Options::mistyping, 0)},
        {"mistyping: a well-formed word passes", "gksrmf", {0xD065}, 0x8B69, 0, with(&Options::mistyping, 0)},
        {"Backspace: 달", "ekfr\b", {}, 0x9469, 0, {}},
        {"Backspace: 다", "ekfr\b\b", {}, 0x9461, 0, {}},
        {"Backspace: ㄷ", "ekfr\b\b\b", {}, 0x9441, 0, {}},
        {"Backspace: empty", "ekfr\b\b\b\b", {}, 0, 0, {}},
        {"Backspace on the empty syllable", "ekfr\b\b\b\b\b", {}, 0, 0, {}},
        {"Backspace after a hand-over: the consonant alone", "ekfrk\b", {0x9469}, 0x8841, 0, {}},
        {"Backspace after a hand-over: empty", "ekfrk\b\b", {0x9469}, 0, 0, {}},
        {"Backspace then go on", "gks\bk", {0xD061}, 0x8461, 0, {}},
        {"three-set: finals combine as finals", "kfxq", {}, 0x8864, 0, layout390},
        {"three-set: a final after a final that cannot combine", "kfxx", {0x8862}, 0x8442, 0, layout390},
    };
    return table;
}

TEST(Automaton, EdgeCases) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        _allowmistyping = c.opt.mistyping;
        _splitinitialdouble = c.opt.initialdouble;
        _splitmedialcomplex = c.opt.medialcomplex;
        _splitfinaldouble = c.opt.finaldouble;
        _splitfinalcomplex = c.opt.finalcomplex;
        _initial2final = c.opt.initial2final;
        _hookmistyping = count_refusal;
        refusals = 0;

        uint8_t s[3];
        _inithanindex(s);
        std::vector<uint16_t> finished;
        for (const char* k = c.keys; *k; ++k) {
            if (*k == '\b') {
                // Backspace bypasses the layout table and undoes a step of the syllable in place;
                // syllables already finished are not touched.
                _backspace_automata(s);
                continue;
            }
            // The layout tables begin at the space character, so 'g' (0x67) is entry 0x47.
            uint8_t jamo = c.opt.layout[*k - 0x20];
            ASSERT_GE(jamo, 0x80) << *k;
            // Kept to prove that a refused key leaves the syllable exactly as it was.
            uint8_t before[3] = {s[0], s[1], s[2]}, n[3];
            int16_t r = _hanautomata(jamo, s, n);
            if (r == HAN_REFUSED) {
                EXPECT_EQ(std::vector<uint8_t>(s, s + 3), std::vector<uint8_t>(before, before + 3));
            } else if (r == HAN_NEW) {
                // The finished syllable is still in s and must be packed before the loop below
                // overwrites it with the one just begun.
                finished.push_back(pack(s));
                for (int i = 0; i < 3; ++i) s[i] = n[i];
            } else {
                // A key taken into the current syllable must leave no second one behind.
                EXPECT_TRUE(_isfixed(n));
            }
        }
        EXPECT_EQ(finished, c.finished);
        // An empty syllable has to be mapped to 0 by hand, because it packs to 0x8441 and not to
        // 0.
        EXPECT_EQ(_isfixed(s) ? 0 : pack(s), c.composing);
        EXPECT_EQ(refusals, c.refused);
    }
    // These are the defaults of Options again; the switches outlive this test, and the
    // long-syllable test below relies on them.
    _allowmistyping = 1;
    _splitinitialdouble = _splitmedialcomplex = _splitfinalcomplex = _initial2final = 1;
    _splitfinaldouble = 0;
    _hookmistyping = nullptr;
}

// Packing against the field values of johab.h, for every role's range.
TEST(Automaton, PackingMatchesTheFieldTables) {
    for (int i = 0; i < 19; ++i)
        for (int m = 0; m < 21; ++m)
            for (int f = 0; f < 28; ++f) {
                // Finals count from 0xC0, which itself means no final, while the first real
                // initial and medial are 0x81 and 0xA1, one above their empty codes 0x80 and 0xA0.
                // All 19 * 21 * 28 = 11172 syllables are tried.
                uint8_t s[3] = {uint8_t(0x81 + i), uint8_t(0xA1 + m), uint8_t(0xC0 + f)};
                ASSERT_EQ(pack(s),
                          johab::pack(johab::initial_code[i], johab::medial_code[m], johab::final_code[f]));
            }
    uint8_t empty[3] = {0x80, 0xA0, 0xC0}, g[3] = {0x81, 0xA0, 0xC0}, a[3] = {0x80, 0xA1, 0xC0};
    // The empty fields are 1, 2 and 1, not zeros: 0x8441 is the top bit followed by 00001, 00010
    // and 00001. The first initial raises its field to 2 (0x8841), the first vowel raises its own
    // to 3 (0x8461).
    EXPECT_EQ(pack(empty), 0x8441);
    EXPECT_EQ(pack(g), 0x8841);
    EXPECT_EQ(pack(a), 0x8461);
    // the unused initial and medial codes pack as field 0
    uint8_t unused[3] = {0x94, 0xB6, 0xC0};
    // 0x94 and 0xB6 lie just past the last initial and medial. Their fields become 0 while the
    // missing final still packs as 1, hence 0x8001.
    EXPECT_EQ(pack(unused), 0x8001);
}

TEST(Automaton, LegalityTest) {
    struct L {
        uint8_t s[3], n[3];
        int16_t illegal;
    };
    // The first triple is the syllable being finished, the second the one begun, with 0x80, 0xA0,
    // 0xC0 for none. A lone consonant is illegal in the first but allowed in the second, where its
    // vowel can still follow.
    const L table[] = {
        {{0x81, 0xA1, 0xC0}, {0x80, 0xA0, 0xC0}, 0},  // 가
        {{0x80, 0xA1, 0xC0}, {0x80, 0xA0, 0xC0}, 1},  // vowel without initial
        {{0x81, 0xA0, 0xC1}, {0x80, 0xA0, 0xC0}, 1},  // final without vowel
        {{0x81, 0xA1, 0xC0}, {0x80, 0xA5, 0xC0}, 1},  // new syllable without initial
        {{0x81, 0xA1, 0xC0}, {0x81, 0xA0, 0xC1}, 1},  // new syllable: final without vowel
        {{0x81, 0xA0, 0xC0}, {0x83, 0xA0, 0xC0}, 1},  // a lone consonant finished
        {{0x81, 0xA1, 0xC1}, {0x83, 0xA0, 0xC0}, 0},  // 각 finished, ㄴ begun
    };
    for (const L& l : table) EXPECT_EQ(_checkillegalfillcode(l.s, l.n), l.illegal);
}

// The history keeps at most eight states; a syllable of seven keystrokes
// steps back through all of them.
TEST(Automaton, LongSyllableStepsBackThroughEveryKeystroke) {
    uint8_t s[3], n[3];
    _inithanindex(s);
    // The last two keys are initial codes; they become the final only because _initial2final is
    // on. The doubled initial, the three-part vowel and the complex final likewise need their
    // switches.
    const uint8_t keys[] = {0x81, 0x81, 0xAE, 0xA5, 0xB5, 0x86, 0x81};  // ㄱㄱㅜㅓㅣㄹㄱ: ㄲ ㅞ ㄺ
    std::vector<uint16_t> states;
    for (uint8_t k : keys) {
        // Each key must stay in the same syllable; a new one would break the chain of states
        // collected here.
        ASSERT_EQ(_hanautomata(k, s, n), HAN_INTO);
        states.push_back(pack(s));
    }
    // U+AFF9 is 0xAC00 + 1 * 588 + 15 * 28 + 9, that is initial 1, medial 15 and final 9, counted
    // from 0.
    EXPECT_EQ(states.back(), johab::from_unicode(0xAFF9));
    // The last state is the current one, so stepping back begins at the one before it. The six
    // steps here return to the first key, and the seventh Backspace after the loop empties the
    // syllable. The index is signed so that the loop can end below 0.
    for (int i = int(states.size()) - 2; i >= 0; --i) {
        _backspace_automata(s);
        EXPECT_EQ(pack(s), states[size_t(i)]);
    }
    _backspace_automata(s);
    EXPECT_TRUE(_isfixed(s));
}

}  // namespace
