// What a main-screen command does after its dialog, for the benchmarks.
#pragma once

#include "main.h"
#include "screen.h"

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
