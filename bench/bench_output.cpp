// Text output speed: one composed syllable against copying a ready glyph,
// and a full screen of text against setting the same pixels one by one.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "hangul.h"
#include "library_start.h"
#include "machine.h"

namespace {

bool start() {
    libstart::boot();
    return libstart::register_host_fonts();
}

void hputch16x16_syllable_vs_copy_ours(benchmark::State& state) {
    if (!start()) return state.SkipWithError("fonts missing");
    for (auto _ : state) {
        _hputch16x16(0xB7, 0x62, 100, 100);  // three jamo: initial, medial, final
        benchmark::ClobberMemory();
    }
}
BENCHMARK(hputch16x16_syllable_vs_copy_ours)->Name("hputch16x16_syllable_vs_copy/ours");

void hputch16x16_syllable_vs_copy_ref(benchmark::State& state) {
    if (!start()) return state.SkipWithError("fonts missing");
    uint8_t glyph[32];
    for (int k = 0; k < 32; ++k) glyph[k] = uint8_t(_CW->HAN1[k] | _CW->HAN2[k]);
    for (auto _ : state) {
        (*_CW->hputfont)(100, 100, glyph, 15, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(hputch16x16_syllable_vs_copy_ref)->Name("hputch16x16_syllable_vs_copy/ref");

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

void hputspxy_screen_vs_pixelwise_ours(benchmark::State& state) {
    if (!start()) return state.SkipWithError("fonts missing");
    std::string text = screen_text();
    for (auto _ : state) {
        hputspxy(0, 0, text.c_str());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(hputspxy_screen_vs_pixelwise_ours)->Name("hputspxy_screen_vs_pixelwise/ours");

void hputspxy_screen_vs_pixelwise_ref(benchmark::State& state) {
    if (!start()) return state.SkipWithError("fonts missing");
    hputspxy(0, 0, screen_text().c_str());
    std::vector<uint8_t> px(640 * 400);
    pc::screen_bitmap(px.data());
    for (auto _ : state) {
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 640; ++x) _hputpixel(int16_t(x), int16_t(y), px[size_t(y) * 640 + size_t(x)]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(hputspxy_screen_vs_pixelwise_ref)->Name("hputspxy_screen_vs_pixelwise/ref");

}  // namespace
