// What a main-screen command does after its dialog, for the benchmarks.
#pragma once

#include "library_start.h"
#include "machine.h"
#include "main_file.h"
#include "main_list.h"
#include "main_ring.h"
#include "main_undo.h"
#include "screen.h"

// Every editor benchmark's heap: room for 32767 glyphs of 300 x 300 (385 MB).
constexpr unsigned long editor_heap = 1ul << 30;

// The machine the editor's benchmarks last started: a set and the undo
// history are still there only while no other benchmark has reset it.
inline uint64_t& editor_machine() {
    static uint64_t resets = 0;
    return resets;
}
inline bool editor_machine_up() { return editor_machine() != 0 && editor_machine() == pc::reset_count(); }

// The editor at the main screen with no set. The library starts again only
// when the machine is not the one it started on; what the set and the undo
// history held went with the old heap.
inline void editor_start() {
    if (!editor_machine_up()) {
        pc::Config cfg;
        cfg.heap_bytes = editor_heap;
        libstart::boot(cfg);
        // From host memory, not the registry: another benchmark's machine
        // reset empties the far heap the registry's tables live in.
        libstart::register_host_fonts();
        editor_machine() = pc::reset_count();
        head = nullptr;
        theset.details = nullptr;
        undo_reset();
    }
    undo_forget();
    if (head != nullptr) eraseallnode();
    head = refer = nullptr;
    fontx = fonty = total = 0;
    pnum = 1;
    screen1();
}

// The set and the undo history, which keeps every set a new one replaced.
inline void editor_drop() {
    undo_forget();
    if (head != nullptr) eraseallnode();
    head = nullptr;
    total = 0;
}

// The list, the highlight and the status panel as a command leaves them.
inline void shownow() {
    imagelist();
    imagewindow(0);
    status();
}

// Alt+L's work: the file read into a new set, shown from glyph 1.
inline int16_t loadshown(const char* name) {
    int16_t code = loadset(name);
    setcursor(1);
    shownow();
    return code;
}
