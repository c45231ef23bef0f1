// The player's build for node has no SDL: there is never a window to open.
#include <ostream>

#include "window.h"

namespace front {

int window_main(const WindowOptions&, int (*)(void), std::ostream& err) {
    err << "glyphed: this build has no window; run it as glyphed --headless --script FILE\n";
    return exit_no_display;
}

}  // namespace front
