// The editor binary's way to its window: the SDL2 front-end is a module of
// its own (glyphed-window.so), loaded only when a window is to open, so that
// `convert`, --headless, --help and --version never map SDL and its many
// libraries. The module finds the stand-in in this binary, which exports it.
#include <dlfcn.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "window.h"

namespace front {

namespace {

// Beside the binary (a build tree), then where an installed tree keeps it.
std::string module_path(bool installed) {
    char self[4096];
    ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = len > 0 ? std::string(self, size_t(len)) : std::string();
    dir = dir.substr(0, dir.rfind('/') + 1);
    return dir + (installed ? GLYPHED_MODULE_DIR "/" : "") + "glyphed-window.so";
}

}  // namespace

int window_main(const WindowOptions& opt, int (*program)(void), std::ostream& err) {
    void* module = nullptr;
    std::string why;
    for (bool installed : {false, true}) {
        std::string path = module_path(installed);
        if (access(path.c_str(), F_OK) != 0) continue;
        if ((module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))) break;
        why = dlerror();
    }
    using Run = int (*)(const WindowOptions&, int (*)(void), std::ostream&);
    Run run = module ? reinterpret_cast<Run>(dlsym(module, "glyphed_run_window")) : nullptr;
    if (!run) {
        err << "glyphed: cannot load the window (" << (why.empty() ? "glyphed-window.so not found" : why)
            << "); run without one: glyphed --headless --script FILE\n";
        return exit_no_display;
    }
    return run(opt, program, err);
}

}  // namespace front
