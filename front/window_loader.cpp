// The editor binary's way to its window: the SDL2 front-end is a module of
// its own (glyphed-window.so), loaded only when a window is to open, so that
// `convert`, --headless, --help and --version never map SDL and its many
// libraries. The module finds the stand-in in this binary, which exports it.
#include <ostream>
#include <string>

#include "modules.h"
#include "window.h"

namespace front {

int window_main(const WindowOptions& opt, int (*program)(void), std::ostream& err) {
    using Run = int (*)(const WindowOptions&, int (*)(void), std::ostream&);
    std::string why;
    Run run = reinterpret_cast<Run>(module_entry("glyphed-window.so", "glyphed_run_window", &why));
    if (!run) {
        err << "glyphed: cannot load the window (" << why
            << "); run without one: glyphed --headless --script FILE\n";
        return exit_no_display;
    }
    return run(opt, program, err);
}

}  // namespace front
