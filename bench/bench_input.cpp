// Keyboard input: one composition step against a bare layout lookup of the
// same key, and a 30-character Hangul line typed through hgetln.
#include <benchmark/benchmark.h>

#include <vector>

#include "library_defaults.h"
#include "paired.h"
#include "typist.h"

namespace {

// 한글 over and over: ㅎㅏㄴ ㄱㅡㄹ.
const char word_keys[] = "gksrmf";

// ratio: a bare layout lookup of a key over one composition step with it.
void automaton_keystroke_vs_table_lookup(benchmark::State& state) {
    static uint8_t s[3], n[3];
    static size_t k = 0;
    libdefaults::restore_input();  // the layout and automaton as at start
    _inithanindex(s);
    paired::compare(state, "automaton_keystroke_vs_table_lookup", paired::call([] {
                        for (int i = 0; i < 64; i++) {
                            uint8_t c = _alpha2hantbl2[word_keys[k] - 0x20];
                            benchmark::DoNotOptimize(c);
                            k = k + 1 < sizeof word_keys - 1 ? k + 1 : 0;
                        }
                    }),
                    paired::call([] {
                        for (int i = 0; i < 64; i++) {
                            uint8_t c = _alpha2hantbl2[word_keys[k] - 0x20];
                            if (_hanautomata(c, s, n) == HAN_NEW) {
                                s[0] = n[0];
                                s[1] = n[1];
                                s[2] = n[2];
                            }
                            benchmark::DoNotOptimize(s);
                            k = k + 1 < sizeof word_keys - 1 ? k + 1 : 0;
                        }
                    }),
                    35);
}
PAIRED_SHORT(automaton_keystroke_vs_table_lookup);

// The key stream goes in through the push-back key, so every key still
// passes the cursor drawing of the wait routine, without a wait.
std::vector<int16_t> stream;
size_t streamat;
int16_t stream_wait(int16_t px, int16_t py, uint8_t* syl, const char* text, int16_t pos) {
    _unbegotext = streamat < stream.size() ? stream[streamat++] : 0x000D;
    return __hwaitkey(px, py, syl, text, pos);
}

// Keeps the stand-in from taking the keyless run for a program stuck waiting.
struct Quiet : pc::Frontend {
    void poll(pc::Poll) override {}
    void wait_input(int) override {}
} quiet;

void hgetln_30_hangul_characters(benchmark::State& state) {
    libstart::boot();
    if (!libstart::register_host_fonts()) return state.SkipWithError("fonts missing");
    pc::set_frontend(&quiet);
    intest::input_defaults();
    stream.clear();
    for (int i = 0; i < 15; ++i)
        for (const char* k = word_keys; *k; ++k) stream.push_back(*k);
    stream.push_back(0x000D);
    _hwaitkey = stream_wait;
    char line[64];
    for (auto _ : state) {
        line[0] = 0;
        streamat = 0;
        hgotopxy(0, 64);
        benchmark::DoNotOptimize(hgetln(line, 60));
    }
    _hwaitkey = __hwaitkey;
    pc::set_frontend(nullptr);
    if (strcmp(line, "한글한글한글한글한글한글한글한글한글한글한글한글한글한글한글"_jh) != 0)
        state.SkipWithError("the line came out wrong");
    state.SetItemsProcessed(int64_t(state.iterations()) * 30);
}
BENCHMARK(hgetln_30_hangul_characters)->Unit(benchmark::kMicrosecond);

}  // namespace
