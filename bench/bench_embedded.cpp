// The portable composer on a device's terms: a syllable composed from the
// 12 KB of pieces against the same syllable copied out of a full table of
// 11172 (357 KB). ratio composer_syllable: how many copies one composition costs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "hangul_compose.h"
#include "paired.h"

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

void composer_syllable(benchmark::State& state) {
    static const Tables& t = tables();
    static uint8_t glyph[32];
    static uint32_t s = 0;
    // spread over the table, as text is
    auto next = [] { s = s + 7919 < 11172 ? s + 7919 : s + 7919 - 11172; };
    paired::compare(state, "composer_syllable", paired::call([next] {
                        for (int i = 0; i < 64; i++) {
                            hangul_glyph(t.pieces.data(), 0xAC00 + s, glyph);
                            benchmark::DoNotOptimize(glyph);
                            next();
                        }
                    }),
                    paired::call([next] {
                        for (int i = 0; i < 64; i++) {
                            memcpy(glyph, &t.full[s * 32], 32);
                            benchmark::DoNotOptimize(glyph);
                            next();
                        }
                    }),
                    35);
}
PAIRED_SHORT(composer_syllable);

}  // namespace
