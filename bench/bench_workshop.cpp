// The font workshop: all of GNU Unifont's syllables fitted into the
// library's Hangul font through the converter's whole path (read, fit,
// write, read back), budget 2 s; the exact fit of the same syllables
// without its bound (as fontgen makes our HANKOP.FNT) and with it (as
// convert --exact reports it), reported only; and
// Alt+J's first page for the piece with the most syllables (the medial ㅏ
// of set 3: 459), budget 20 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "convert.h"
#include "editor_steps.h"
#include "formats.h"
#include "hanout.h"
#include "jamofit.h"
#include "library_start.h"
#include "machine.h"
#include "commands.h"
#include "main_jamo.h"
#include "screen.h"
#include "paired.h"

namespace {

void workshop_fit_unifont(benchmark::State& state) {
    std::string out = paired::path("HANKOP.FNT");
    for (auto _ : state) {
        std::ostringstream o, e;
        if (front::convert_main({"--to", "hankop", "/usr/share/unifont/unifont.hex", out}, o, e) != 0)
            state.SkipWithError("convert failed");
    }
    remove(out.c_str());
}
BENCHMARK(workshop_fit_unifont)->Unit(benchmark::kMillisecond);

// Unifont's syllables, or false with the benchmark skipped.
bool unifont_syllables(benchmark::State& state, std::vector<jamofit::Cell>* target,
                       std::vector<uint8_t>* known) {
    std::ifstream in("/usr/share/unifont/unifont.hex", std::ios::binary);
    std::vector<uint8_t> hex((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string why = "no Unifont";
    formats::GlyphSet set;
    if (hex.empty() || !formats::read_any(hex.data(), hex.size(), {}, &set, &why) ||
        !jamofit::syllables_of(set, target, known, &why)) {
        state.SkipWithError(why.c_str());
        return false;
    }
    return true;
}

const jamofit::Layout layout{_hinfo10x4x4.initial, _hinfo10x4x4.medial, _hinfo10x4x4.final,
                             _hinfo10x4x4.fontindex};

void workshop_fit_unifont_exact(benchmark::State& state) {
    std::vector<jamofit::Cell> target;
    std::vector<uint8_t> known;
    if (!unifont_syllables(state, &target, &known)) return;
    for (auto _ : state) benchmark::DoNotOptimize(jamofit::fit_exact(layout, target, known, 0, nullptr));
}
BENCHMARK(workshop_fit_unifont_exact)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

// The same with the bound, as convert --exact reports it.
void workshop_fit_unifont_bound(benchmark::State& state) {
    std::vector<jamofit::Cell> target;
    std::vector<uint8_t> known;
    if (!unifont_syllables(state, &target, &known)) return;
    jamofit::Report r;
    for (auto _ : state)
        benchmark::DoNotOptimize(jamofit::fit_exact(layout, target, known, jamofit::bound_seconds, &r));
    state.counters["identical"] = r.identical;
    state.counters["bound"] = r.bound;
}
BENCHMARK(workshop_fit_unifont_bound)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

// From the editor's own start, so that no undo step of another benchmark's
// machine is left for newset to walk.
void workshop_altj_first_page(benchmark::State& state) {
    editor_start();
    if (!newset(16, 16, 382) || !makejamofont()) {
        state.SkipWithError("no memory");
        return;
    }
    for (auto _ : state) jamoview(190 + 3 * 21);
    freejamofont();
    editor_drop();
}
BENCHMARK(workshop_altj_first_page)->Unit(benchmark::kMillisecond);

}  // namespace
