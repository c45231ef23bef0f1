// The window front-end: the machine's screen in an SDL2 window, host keys
// as set-1 scan codes by key position, the host's clock.
#pragma once

// The rectangle type only (the wasm builds find it in emscripten's headers).
#if __has_include(<SDL2/SDL_rect.h>)
#include <SDL2/SDL_rect.h>
#else
#include <SDL_rect.h>
#endif

#include <iosfwd>
#include <string>

#include "idle.h"
#include "machine.h"

namespace front {

struct WindowOptions {
    pc::Config config;  // the clock is always the host's
    int scale = 0;      // window pixels per screen pixel; 0: the largest that fits
    pc::Phosphor phosphor = pc::Phosphor::white;
};

// Exit code when there is no display to open a window on.
constexpr int exit_no_display = 3;
// Exit code when the display went away under the window (its connection
// lost, the window system refused it): the exit handlers ran first.
constexpr int exit_display_lost = 4;

// Runs program in a window until it ends (closing the window ends it as
// dos_exit(1) at its next poll point) and returns its exit code.
int run_window(const WindowOptions& opt, int (*program)(void), std::ostream& err);
// run_window from the window's own module, loaded now (the editor binary
// links no SDL); exit_no_display when there is no module to load.
int window_main(const WindowOptions& opt, int (*program)(void), std::ostream& err);

// Where the window opens on a display whose usable area is *usable (null:
// unknown): at `scale`, or at 0 the largest whole scale that fits (at least
// 1); centred, and never with its top-left corner off the area.
struct Placement {
    int scale, x, y, w, h;
};
Placement place_window(const SDL_Rect* usable, int scale);


// A screenshot name in the current directory that does not exist yet:
// glyphed-YYYYMMDD-HHMMSS.png, with -2, -3 ... on a clash.
std::string screenshot_name();

}  // namespace front
