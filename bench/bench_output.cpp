// Text output speed: one composed syllable against copying a ready glyph,
// and a full screen of text against setting the same pixels one by one.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "hangul.h"
#include "library_defaults.h"
#include "library_start.h"
#include "machine.h"
#include "paired.h"

namespace {

// The library as at start, whatever the benchmark before left.
bool start() {
    libdefaults::restore_device();
    libdefaults::restore_input();
    libstart::boot();
    return libstart::register_host_fonts();
}

// ratio: a ready glyph's copy over the composition of the same syllable.
void hputch16x16_syllable_vs_copy(benchmark::State& state) {
    if (!start()) return state.SkipWithError("fonts missing");
    static uint8_t glyph[32];
    for (int k = 0; k < 32; ++k) glyph[k] = uint8_t(_CW->HAN1[k] | _CW->HAN2[k]);
    paired::compare(state, "hputch16x16_syllable_vs_copy", paired::call([] {
                        for (int i = 0; i < 64; i++) {
                            (*_CW->hputfont)(100, 100, glyph, 15, 0);
                            benchmark::ClobberMemory();
                        }
                    }),
                    paired::call([] {
                        for (int i = 0; i < 64; i++) {
                            _hputch16x16(0xB7, 0x62, 100, 100);  // three jamo: initial, medial, final
                            benchmark::ClobberMemory();
                        }
                    }),
                    35);
}
PAIRED_SHORT(hputch16x16_syllable_vs_copy);

// 25 lines of 80 cells: Hangul with Latin between.
std::string screen_text() {
    std::string line = "글리프 편집기 Glyph editor: 가나다라마바사 0123456789 한글 출력 시험 abcdefghij"_jh;
    std::string text;
    while (text.size() < 80 * 25) text += line;
    // cut on a character boundary
    size_t k = 0;
    while (k < 80 * 25) k += uint8_t(text[k]) >= 0x80 ? 2 : 1;
    if (k > 80 * 25) k -= 2;
    return text.substr(0, k);
}

// ratio: the same pixels set one by one over the screen of text.
void hputspxy_screen_vs_pixelwise(benchmark::State& state) {
    if (!start()) return state.SkipWithError("fonts missing");
    static std::string text = screen_text();
    hputspxy(0, 0, text.c_str());
    static std::vector<uint8_t> px(640 * 400);
    pc::screen_bitmap(px.data());
    paired::compare(state, "hputspxy_screen_vs_pixelwise", paired::call([] {
                        for (int y = 0; y < 400; ++y)
                            for (int x = 0; x < 640; ++x)
                                _hputpixel(int16_t(x), int16_t(y), px[size_t(y) * 640 + size_t(x)]);
                        benchmark::ClobberMemory();
                    }),
                    paired::call([] {
                        hputspxy(0, 0, text.c_str());
                        benchmark::ClobberMemory();
                    }),
                    35);
}
PAIRED_SHORT(hputspxy_screen_vs_pixelwise);

}  // namespace
