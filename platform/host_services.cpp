// What a host offers and a DOS PC does not: a place for the recovery file,
// a window title, and the host's request to end the program.
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ascii.h"
#include "devices.h"
#include "johab.h"

namespace {

// DOS names no one types (the line editor takes no control characters):
// this prefix, then the file's name in the state folder.
constexpr char state_prefix = '\x01';
constexpr const char recovery_dos_name[] = "\x01RECOVERY.GLY";

volatile std::sig_atomic_t end_requested;

void on_end_signal(int) { pc::request_end(); }

// mkdir -p, the new folders private to the user.
bool make_dirs(const std::string& path) {
    for (size_t at = 1; at <= path.size(); at++) {
        if (at < path.size() && path[at] != '/') continue;
        std::string part = path.substr(0, at);
        struct stat sb;
        if (stat(part.c_str(), &sb) == 0) {
            if (!S_ISDIR(sb.st_mode)) return false;
        } else if (mkdir(part.c_str(), 0700) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

const char* pc_recoveryname(void) {
    const std::string& dir = pc::config().state_dir;
    if (dir.empty()) return nullptr;
    // A folder that cannot be made leaves a name that cannot be written, so
    // the program can tell the user that its set was not kept.
    make_dirs(dir);
    return recovery_dos_name;
}

void pc_title(const char* text) {
    pc::Frontend* fe = pc::dev::frontend();
    if (!fe) return;
    size_t n = std::strlen(text);
    std::string utf8(n * 2 + 4, '\0');
    utf8.resize(johab::to_utf8(text, utf8.data(), utf8.size()));
    fe->title(utf8);
}

namespace pc {

std::string default_state_dir() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/glyphed";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state/glyphed";
    return "";
}

void request_end() { end_requested = 1; }

void end_on_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_end_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

namespace dev {

bool recovery_path(const char* dos_name, std::string* path) {
    if (dos_name[0] != state_prefix || config().state_dir.empty()) return false;
    std::string name = dos_name + 1;
    for (char& c : name) {
        if (c == '/' || c == '\\' || c == state_prefix) c = '_';  // a name, never a path
        c = ascii::lower(c);
    }
    *path = config().state_dir + "/" + name;
    return true;
}

void end_if_requested() {
    if (!end_requested) return;
    end_requested = 0;
    dos_exit(1);
}

void host_services_reset() { end_requested = 0; }

}  // namespace dev
}  // namespace pc
