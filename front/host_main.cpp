// The host's main: reads the command line and runs the editor (pcmain) on
// the stand-in, in a window or headless from a key script.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "convert.h"
#include "machine.h"
#include "options.h"
#include "player.h"
#include "window.h"

namespace {

// A program that spins without ever reaching a poll point never sees the
// player's machine-time timeout; this stops it after as long in host time,
// counted from when the program starts to run. It is stopped at its next
// poll point, where its set is whole and is kept as at any other end; a
// long host call (a font fitted) gets there in time, a program that truly
// hangs is ended without.
void start_watchdog(double timeout_s) {
#ifdef __EMSCRIPTEN__
    (void)timeout_s;  // no threads under node: the machine-time timeout still holds
#else
    std::thread([timeout_s] {
        constexpr double grace_s = 60;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (front::player_wall_ms_since_poll() > timeout_s * 1000) break;
        }
        std::fprintf(stderr, "glyphed: the program reached no poll point for %g s; stopping\n", timeout_s);
        front::player_stop();
        std::this_thread::sleep_for(std::chrono::duration<double>(grace_s));
        std::fprintf(stderr, "glyphed: still no poll point %g s later; ended without keeping the set\n",
                     grace_s);
        std::fflush(nullptr);
        _exit(front::exit_timeout);
    }).detach();
#endif
}

// The machine the options ask for, headless or in a window.
pc::Config machine(const front::Options& o) {
    pc::Config c;
    c.adapter = o.adapter;
    c.heap_bytes = o.heap_bytes;
    c.state_dir = pc::default_state_dir();
    return c;
}

int headless(const front::Options& o) {
    front::PlayOptions p;
    p.config = machine(o);
    p.timeout_s = o.timeout_s;
    p.phosphor = o.phosphor;
    start_watchdog(o.timeout_s);
    return front::play_file(o.script, pcmain, p, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "convert")
        return front::convert_main(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
    front::Options o;
    std::string error;
    if (!front::parse_options(argc, argv, &o, &error)) {
        std::cerr << "glyphed: " << error << " (see glyphed --help)\n";
        return 2;
    }
    if (o.help) {
        std::cout << front::usage_text();
        return 0;
    }
    if (o.version) {
        std::cout << "glyphed " GLYPHED_VERSION "\n";
        return 0;
    }
    pc::end_on_signals();
    // What saves killed midway left here goes now (the state folder's, when
    // the recovery files are looked for).
    pc::clean_temporary_files(".");
    if (o.headless) return headless(o);
    front::WindowOptions w;
    w.config = machine(o);
    w.scale = o.scale;
    w.phosphor = o.phosphor;
    return front::window_main(w, pcmain, std::cerr);
}
