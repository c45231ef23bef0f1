// The font workshop: all of GNU Unifont's syllables fitted into the
// library's Hangul font through the converter's whole path (read, fit,
// write, read back); the budget is 2 s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "convert.h"

namespace {

void workshop_fit_unifont(benchmark::State& state) {
    std::string out = "/tmp/glyphed-bench-" + std::to_string(getpid()) + "-HANKOP.FNT";
    for (auto _ : state) {
        std::ostringstream o, e;
        if (front::convert_main({"--to", "hankop", "/usr/share/unifont/unifont.hex", out}, o, e) != 0)
            state.SkipWithError("convert failed");
    }
    remove(out.c_str());
}
BENCHMARK(workshop_fit_unifont)->Unit(benchmark::kMillisecond);

}  // namespace
