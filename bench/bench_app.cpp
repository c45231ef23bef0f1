// Whole editor commands on a large set: building 30000 glyphs of 16 x 16
// (the work of Alt+N after its dialog), saving and loading them (Alt+S and
// Alt+L after theirs), and turning to the last page with a cursor move.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "library_start.h"
#include "machine.h"
#include "main.h"
#include "screen.h"

namespace {

constexpr int16_t kCount = 30000;

// The library comes up once a process (its font registry outlives a
// machine reset); each benchmark starts from the main screen with no set.
void startlib() {
    static bool up = false;
    if (!up) {
        pc::Config cfg;
        cfg.heap_bytes = 32ul << 20;
        libstart::boot(cfg);
        loadhanfont(1, "HANKOP.FNT", &_hinfo10x4x4);
        loadengfont(1, "ENGKOP.FNT");
        up = true;
    }
    if (head != nullptr) eraseallnode();
    head = refer = nullptr;
    fontx = fonty = total = 0;
    pnum = 1;
    screen1();
}

std::string tempname() { return "/tmp/glyphed-bench-" + std::to_string(getpid()) + ".gly"; }

void AltN_30000(benchmark::State& state) {
    startlib();
    for (auto _ : state)
        if (!newset(16, 16, kCount)) state.SkipWithError("out of memory");
    eraseallnode();
}
BENCHMARK(AltN_30000)->Unit(benchmark::kMillisecond);

void AltS_30000(benchmark::State& state) {
    startlib();
    newset(16, 16, kCount);
    std::string name = tempname();
    for (auto _ : state)
        if (!saveset(name.c_str())) state.SkipWithError("save failed");
    remove(name.c_str());
    eraseallnode();
}
BENCHMARK(AltS_30000)->Unit(benchmark::kMillisecond);

void AltL_30000(benchmark::State& state) {
    startlib();
    newset(16, 16, kCount);
    std::string name = tempname();
    saveset(name.c_str());
    for (auto _ : state) {
        if (loadset(name.c_str()) != LOAD_OK) state.SkipWithError("load failed");
        setcursor(1);
        imagelist();
        imagewindow(0);
        status();
    }
    remove(name.c_str());
    eraseallnode();
}
BENCHMARK(AltL_30000)->Unit(benchmark::kMillisecond);

// Right from the last glyph of the page before the last: the list walks to
// the last page and redraws it.
void LastPage_30000(benchmark::State& state) {
    startlib();
    newset(16, 16, kCount);
    int16_t per = columns() * rows();
    int16_t before = int16_t((kCount - 1) / per * per);
    for (auto _ : state) {
        setcursor(before);
        imagewindow(4);
        status();
    }
    eraseallnode();
}
BENCHMARK(LastPage_30000)->Unit(benchmark::kMillisecond);

}  // namespace
