// The window front-end: the machine's screen in an SDL2 window, host keys
// as set-1 scan codes by key position, the host's clock.
#pragma once

#include <iosfwd>
#include <string>

#include "machine.h"

namespace front {

struct WindowOptions {
    pc::Config config;  // the clock is always the host's
    int scale = 2;
    pc::Phosphor phosphor = pc::Phosphor::white;
};

// Exit code when there is no display to open a window on.
constexpr int exit_no_display = 3;

// Runs program in a window until it ends (closing the window ends it as
// dos_exit(1) at its next poll point) and returns its exit code.
int run_window(const WindowOptions& opt, int (*program)(void), std::ostream& err);

// A screenshot name in the current directory that does not exist yet:
// glyphed-YYYYMMDD-HHMMSS.png, with -2, -3 ... on a clash.
std::string screenshot_name();

}  // namespace front
