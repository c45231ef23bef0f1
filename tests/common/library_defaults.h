// The library's globals as a program finds them at start, put back one layer
// at a time: tests, fuzz targets and benchmarks that reuse one machine start
// every case from here.
#pragma once

#include "hangul.h"

namespace libdefaults {

// The device layer as at start, and the windows and font registry that
// start-up fills in.
inline void restore_device() {
    resethandev();
    resethanout();
}

// Text output: windows, hooks, layout switches and font registry; and the
// enlargement, which text output sets through the device layer.
inline void restore_output() {
    resethanout();
    hsetenlarge(1, 1);
}

// Keyboard input: key queue, modes, layout, automaton, cursor, line editor.
inline void restore_input() { resethanin(); }

}  // namespace libdefaults
