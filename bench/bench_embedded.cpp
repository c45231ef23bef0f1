// The portable composer on a device's terms: a syllable composed from the
// 12 KB of pieces against the same syllable copied out of a full table of
// 11172 (357 KB). ratio composer_syllable: how many copies one composition costs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "hangul_compose.h"

namespace {

struct Tables {
    std::vector<uint8_t> pieces, full;
    Tables() {
        std::ifstream in(GLYPHED_SOURCE_FONTS "/HANKOP.FNT", std::ios::binary);
        pieces.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        pieces.resize(HANGUL_PIECES_BYTES);
        full.resize(11172 * 32);
        for (uint32_t s = 0; s < 11172; s++) hangul_glyph(pieces.data(), 0xAC00 + s, &full[s * 32]);
    }
};
const Tables& tables() {
    static Tables t;
    return t;
}

void ComposerSyllable_Compose(benchmark::State& state) {
    const Tables& t = tables();
    uint8_t glyph[32];
    uint32_t s = 0;
    for (auto _ : state) {
        hangul_glyph(t.pieces.data(), 0xAC00 + s, glyph);
        benchmark::DoNotOptimize(glyph);
        s = s + 7919 < 11172 ? s + 7919 : s + 7919 - 11172;  // spread over the table, as text is
    }
}
BENCHMARK(ComposerSyllable_Compose)->Name("composer_syllable/num");

void ComposerSyllable_Copy(benchmark::State& state) {
    const Tables& t = tables();
    uint8_t glyph[32];
    uint32_t s = 0;
    for (auto _ : state) {
        memcpy(glyph, &t.full[s * 32], 32);
        benchmark::DoNotOptimize(glyph);
        s = s + 7919 < 11172 ? s + 7919 : s + 7919 - 11172;
    }
}
BENCHMARK(ComposerSyllable_Copy)->Name("composer_syllable/den");

}  // namespace
