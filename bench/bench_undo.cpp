// Undo against the work it undoes: Alt+U after a load of 30000 glyphs
// beside the load itself, and the edit room's U after a one-pixel stroke
// beside a redraw of the whole grid.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "editor_steps.h"
#include "keyboard.h"
#include "library_start.h"
#include "machine.h"
#include "main.h"
#include "screen.h"

namespace {


void startlib() { editor_start(); }

void done() { editor_drop(); }

std::string setfile(int16_t x, int16_t y, int16_t n) {
    std::string name = "/tmp/glyphed-bench-undo-" + std::to_string(getpid()) + ".gly";
    newset(x, y, n);
    saveset(name.c_str());
    done();
    return name;
}

// den: Alt+L's work after its dialog, the old set going to the history.
void LoadStep(benchmark::State& state) {
    startlib();
    std::string name = setfile(16, 16, 30000);
    for (auto _ : state)
        if (loadshown(name.c_str()) != LOAD_OK) state.SkipWithError("load failed");
    remove(name.c_str());
    done();
}
BENCHMARK(LoadStep)->Name("undo_of_load_30000_vs_load/den")->Unit(benchmark::kMillisecond);

// num: Alt+U of that load (and Alt+R, untimed, to have it to undo again).
void UndoLoad(benchmark::State& state) {
    startlib();
    std::string name = setfile(16, 16, 30000);
    newset(16, 16, 30000);
    loadset(name.c_str());
    for (auto _ : state) {
        undo_back();
        shownow();
        state.PauseTiming();
        undo_again();
        state.ResumeTiming();
    }
    remove(name.c_str());
    done();
}
BENCHMARK(UndoLoad)->Name("undo_of_load_30000_vs_load/num")->Unit(benchmark::kMillisecond);

// Drives the edit room's loop: one pass paints a pixel, then every pass
// presses `key` (U and R by turns, or a key of its own), and Esc ends it.
struct RoomKeys : pc::Frontend {
    uint8_t key = 0;
    int passes = 0, left = 0;
    void poll(pc::Poll kind) override {
        if (kind != pc::Poll::idle) return;
        passes++;
        _KS[SC_D] = passes == 1;
        if (passes < 3) return;
        if (--left <= 0) {
            _KS[SC_ESC] = 1;
            return;
        }
        uint8_t k = key != 0 ? key : uint8_t(passes % 2 ? SC_U : SC_R);
        _KS[k] = 1;
    }
    void wait_input(int) override {}
};

// 2000 passes of the room with `key`; the screen work of opening and
// leaving the room is spread over them.
void RoomPasses(benchmark::State& state, uint8_t key) {
    startlib();
    newset(32, 32, 1);
    RoomKeys keys;
    keys.key = key;
    pc::set_frontend(&keys);
    constexpr int kPasses = 2000;
    for (auto _ : state) {
        keys.passes = 0;
        keys.left = kPasses;
        auto start = std::chrono::steady_clock::now();
        ImageEdit();
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
    }
    pc::set_frontend(nullptr);
    done();
}
// num: U and R of a one-pixel stroke; den: I, which redraws every cell
// of the 32 x 32 grid from the preview.
BENCHMARK_CAPTURE(RoomPasses, edit_room_undo_vs_full_redraw_num, 0)
    ->Name("edit_room_undo_vs_full_redraw/num")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RoomPasses, edit_room_undo_vs_full_redraw_den, SC_I)
    ->Name("edit_room_undo_vs_full_redraw/den")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
