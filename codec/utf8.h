// UTF-8, one character at a time, for every reader and writer of it: the
// Johab literals and host names, the PSF2 table, the reports.
#pragma once

#include <cstddef>
#include <cstdint>

namespace utf8 {

// The character at s[*at] of n bytes: true with its code point, *at past
// it; false for a bad, overlong or cut one, or one past U+10FFFF (*at
// unchanged). Surrogates pass: a font's table may name them.
template <class Byte>
constexpr bool decode(const Byte* s, size_t n, size_t* at, char32_t* out) {
    unsigned c = uint8_t(s[*at]);
    int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0 || *at + 1 + size_t(more) > n) return false;
    char32_t v = more == 0 ? c : more == 1 ? c & 0x1F : more == 2 ? c & 0x0F : c & 0x07;
    for (int k = 1; k <= more; k++) {
        unsigned b = uint8_t(s[*at + size_t(k)]);
        if ((b & 0xC0) != 0x80) return false;
        v = v << 6 | (b & 0x3F);
    }
    constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (v < least[more] || v > 0x10FFFF) return false;
    *at += 1 + size_t(more);
    *out = v;
    return true;
}

// The bytes of c (at most U+10FFFF) into out; their count, 1 to 4.
constexpr int encode(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | c >> 6);
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | c >> 12);
        out[1] = char(0x80 | (c >> 6 & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | c >> 18);
    out[1] = char(0x80 | (c >> 12 & 0x3F));
    out[2] = char(0x80 | (c >> 6 & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

}  // namespace utf8
