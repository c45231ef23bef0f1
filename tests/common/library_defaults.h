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

// Keyboard input: key queue, modes, layout, automaton, cursor, line editor.
inline void restore_input() { resethanin(); }

}  // namespace libdefaults
