// The font workshop: all of GNU Unifont's syllables fitted into the
// library's Hangul font through the converter's whole path (read, fit,
// write, read back), budget 2 s; and Alt+J's first page for the piece
// with the most syllables (the medial ㅏ of set 3: 459), budget 20 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "convert.h"
#include "library_start.h"
#include "machine.h"
#include "main.h"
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

void workshop_altj_first_page(benchmark::State& state) {
    libstart::boot();
    libstart::register_host_fonts();
    head = refer = nullptr;
    total = 0;
    pnum = 1;
    if (!newset(16, 16, 382) || !makejamofont()) {
        state.SkipWithError("no memory");
        return;
    }
    for (auto _ : state) jamoview(190 + 3 * 21);
    freejamofont();
    eraseallnode();
}
BENCHMARK(workshop_altj_first_page)->Unit(benchmark::kMillisecond);

}  // namespace
