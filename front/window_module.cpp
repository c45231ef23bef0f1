// The window front-end as a module: the one entry the editor binary looks
// up when it opens a window (window_loader.cpp).
#include <ostream>

#include "window.h"

extern "C" int glyphed_run_window(const front::WindowOptions& opt, int (*program)(void), std::ostream& err) {
    return front::run_window(opt, program, err);
}
