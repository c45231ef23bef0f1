// Undo against the work it undoes: Alt+U after a load of 30000 glyphs
// beside the load itself, and the edit room's U after a one-pixel stroke
// beside a redraw of the whole grid.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "editor_steps.h"
#include "keyboard.h"
#include "library_start.h"
#include "machine.h"
#include "commands.h"
#include "main_edit.h"
#include "main_file.h"
#include "main_undo.h"
#include "screen.h"
#include "paired.h"

namespace {


void startlib() { editor_start(); }

void done() { editor_drop(); }

std::string setfile(int16_t x, int16_t y, int16_t n) {
    std::string name = paired::path("undo.gly");
    newset(x, y, n);
    saveset(name.c_str());
    done();
    return name;
}

// ratio: Alt+U of a load of 30000 glyphs (Alt+R, untimed, has it to undo
// again) over Alt+L's work after its dialog, the old set going to the history.
void undo_of_load_30000_vs_load(benchmark::State& state) {
    startlib();
    static std::string name = setfile(16, 16, 30000);
    newset(16, 16, 30000);
    loadset(name.c_str());
    paired::compare(state, "undo_of_load_30000_vs_load", paired::call(
                                                             [] {
                                                                 undo_back();
                                                                 shownow();
                                                             },
                                                             [] { undo_again(); }),
                    paired::call([] {
                        if (loadshown(name.c_str()) != LOAD_OK) std::abort();
                    }),
                    9);
    done();
}
PAIRED_N(undo_of_load_30000_vs_load, 5);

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
paired::Side room(uint8_t key) {
    return paired::call([key] {
        static RoomKeys keys;
        keys.key = key;
        keys.passes = 0;
        keys.left = 2000;
        pc::set_frontend(&keys);
        ImageEdit();
        pc::set_frontend(nullptr);
    });
}

// ratio: U and R of a one-pixel stroke over I, which redraws every cell of
// the 32 x 32 grid from the preview.
void edit_room_undo_vs_full_redraw(benchmark::State& state) {
    startlib();
    newset(32, 32, 1);
    paired::compare(state, "edit_room_undo_vs_full_redraw", room(0), room(SC_I), 3);
    done();
}
PAIRED_SHORT(edit_room_undo_vs_full_redraw);

}  // namespace
