// UTF-8 <-> Johab, below both the library and the stand-in: the library
// writes its texts with it, the stand-in turns DOS names into host names.
// Korean strings are written in the source as readable UTF-8 and turned
// into Johab bytes at compile time:  hprintfpxy(10, 10, "저장할 화일 이름은 ? "_jh);
// Covers ASCII, the 11172 modern syllables and the compatibility jamo
// (a lone letter is a syllable with fill codes in the other fields).
#pragma once

#include <cstddef>
#include <cstdint>

#include "utf8.h"

// The 11172 modern syllables, U+AC00 on, in Unicode's order: initial by
// initial, then medial, then final (0: none).
namespace syllable {
inline constexpr uint32_t first = 0xAC00;
inline constexpr int count = 11172;
inline constexpr int initials = 19, medials = 21, finals = 28;
struct parts {
    int initial, medial, final;  // from 0, in Unicode's jamo order; final 0 is none
};
constexpr parts split(int s) { return {s / (medials * finals), s / finals % medials, s % finals}; }
constexpr int join(int initial, int medial, int final) { return (initial * medials + medial) * finals + final; }
// The syllable a code point is, or -1.
constexpr int of(uint32_t cp) { return cp >= first && cp < first + count ? int(cp - first) : -1; }
}  // namespace syllable

namespace johab {

// Unicode jamo order -> Johab 5-bit field values.
inline constexpr uint8_t initial_code[19] = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                             12, 13, 14, 15, 16, 17, 18, 19, 20};
inline constexpr uint8_t medial_code[21] = {3,  4,  5,  6,  7,  10, 11, 12, 13, 14, 15,
                                            18, 19, 20, 21, 22, 23, 26, 27, 28, 29};
// index 0 = no final consonant
inline constexpr uint8_t final_code[28] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                           15, 16, 17, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};
inline constexpr uint8_t fill_initial = 1, fill_medial = 2, fill_final = 1;

constexpr uint16_t pack(uint8_t i, uint8_t m, uint8_t f) {
    return uint16_t(0x8000 | (i << 10) | (m << 5) | f);
}

// Compatibility jamo U+3131..U+3163 as Johab codes (consonants 0..29,
// vowels 30..50). A consonant that can begin a syllable is an initial;
// a cluster is a final.
inline constexpr uint16_t compat_jamo[51] = {
    pack(2, 2, 1),  pack(3, 2, 1),  pack(1, 2, 4),  pack(4, 2, 1),  pack(1, 2, 6),  pack(1, 2, 7),
    pack(5, 2, 1),  pack(6, 2, 1),  pack(7, 2, 1),  pack(1, 2, 10), pack(1, 2, 11), pack(1, 2, 12),
    pack(1, 2, 13), pack(1, 2, 14), pack(1, 2, 15), pack(1, 2, 16), pack(8, 2, 1),  pack(9, 2, 1),
    pack(10, 2, 1), pack(1, 2, 20), pack(11, 2, 1), pack(12, 2, 1), pack(13, 2, 1), pack(14, 2, 1),
    pack(15, 2, 1), pack(16, 2, 1), pack(17, 2, 1), pack(18, 2, 1), pack(19, 2, 1), pack(20, 2, 1),
    pack(1, 3, 1),  pack(1, 4, 1),  pack(1, 5, 1),  pack(1, 6, 1),  pack(1, 7, 1),  pack(1, 10, 1),
    pack(1, 11, 1), pack(1, 12, 1), pack(1, 13, 1), pack(1, 14, 1), pack(1, 15, 1), pack(1, 18, 1),
    pack(1, 19, 1), pack(1, 20, 1), pack(1, 21, 1), pack(1, 22, 1), pack(1, 23, 1), pack(1, 26, 1),
    pack(1, 27, 1), pack(1, 28, 1), pack(1, 29, 1)};

// Johab code of one code point, or 0 when it has none here.
constexpr uint16_t from_unicode(uint32_t cp) {
    if (int s = syllable::of(cp); s >= 0) {
        syllable::parts p = syllable::split(s);
        return pack(initial_code[p.initial], medial_code[p.medial], final_code[p.final]);
    }
    if (cp >= 0x3131 && cp <= 0x3163) return compat_jamo[cp - 0x3131];
    return 0;
}

// Code point of a Johab two-byte code, or 0 when it is not one of ours.
constexpr uint32_t to_unicode(uint16_t code) {
    for (int i = 0; i < 51; ++i)
        if (compat_jamo[i] == code) return 0x3131 + uint32_t(i);
    int fi = (code >> 10) & 31, fm = (code >> 5) & 31, ff = code & 31;
    int i = -1, m = -1, f = -1;
    for (int k = 0; k < 19; ++k)
        if (initial_code[k] == fi) i = k;
    for (int k = 0; k < 21; ++k)
        if (medial_code[k] == fm) m = k;
    for (int k = 0; k < 28; ++k)
        if (final_code[k] == ff) f = k;
    if (!(code & 0x8000) || i < 0 || m < 0 || f < 0) return 0;
    return syllable::first + uint32_t(syllable::join(i, m, f));
}

// Decodes one UTF-8 sequence at s[*pos] (advancing *pos); 0xFFFD, one
// byte on, if bad.
constexpr uint32_t utf8_next(const char* s, size_t n, size_t* pos) {
    char32_t cp = 0;
    if (utf8::decode(s, n, pos, &cp)) return cp;
    ++*pos;
    return 0xFFFD;
}

// UTF-8 text of n bytes -> Johab into out (room for n + 1 bytes is always
// enough). Returns the length written, or -1 when a character has no Johab
// code here (the compile-time literal below refuses to build then).
constexpr int from_utf8(const char* s, size_t n, char* out) {
    size_t p = 0;
    int o = 0;
    while (p < n) {
        uint32_t cp = utf8_next(s, n, &p);
        if (cp < 0x80) {
            out[o++] = char(cp);
            continue;
        }
        uint16_t j = from_unicode(cp);
        if (j == 0) return -1;
        out[o++] = char(j >> 8);
        out[o++] = char(j & 0xFF);
    }
    out[o] = 0;
    return o;
}

// Johab text (NUL-terminated) -> UTF-8 into out of cap bytes. A two-byte
// code without a Unicode form here becomes "?". Returns the length.
inline size_t to_utf8(const char* s, char* out, size_t cap) {
    size_t o = 0;
    auto put = [&](uint32_t cp) {
        char tmp[4];
        size_t len = size_t(utf8::encode(cp, tmp));
        if (o + len < cap)
            for (size_t k = 0; k < len; ++k) out[o++] = tmp[k];
    };
    for (size_t p = 0; s[p];) {
        uint8_t c = uint8_t(s[p]);
        if (c < 0x80 || !s[p + 1]) {
            put(c < 0x80 ? c : '?');
            ++p;
            continue;
        }
        uint32_t cp = to_unicode(uint16_t(c << 8 | uint8_t(s[p + 1])));
        put(cp ? cp : '?');
        p += 2;
    }
    if (cap) out[o < cap ? o : cap - 1] = 0;
    return o;
}

template <size_t N>
struct literal {
    char utf8[N]{};
    constexpr literal(const char (&s)[N]) {
        for (size_t i = 0; i < N; ++i) utf8[i] = s[i];
    }
};

template <size_t N>
struct text {
    char s[N]{};
    int len = 0;
};

template <literal L>
constexpr auto convert() {
    constexpr size_t n = sizeof(L.utf8);
    text<n> t{};
    t.len = from_utf8(L.utf8, n - 1, t.s);
    return t;
}

template <literal L>
inline constexpr auto converted = convert<L>();

}  // namespace johab

// "한글"_jh: the Johab bytes of a UTF-8 literal, NUL-terminated, in static
// storage. A character outside ASCII and Hangul does not compile.
template <johab::literal L>
constexpr const char* operator""_jh() {
    static_assert(johab::converted<L>.len >= 0, "text has a character without a Johab code");
    return johab::converted<L>.s;
}
