// DOS as the program sees it: files by DOS name, handle output, exit
// handlers and process exit.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "devices.h"
#include "johab.h"

namespace {

constexpr int MAX_ATEXIT = 32;
void (*handlers[MAX_ATEXIT])(void);
int nhandlers;

bool capturing;
std::string captured;

constexpr const char* font_names[] = {"HANKOP.FNT", "HGRKOP.FNT", "KSSKOP.FNT", "ENGKOP.FNT", "EGRKOP.FNT"};

bool is_font_name(const std::string& name) {
    for (const char* f : font_names)
        if (strcasecmp(name.c_str(), f) == 0) return true;
    return false;
}

bool exists(const std::string& path) {
    struct stat sb;
    return stat(path.c_str(), &sb) == 0;
}

bool is_dir(const std::string& path) {
    struct stat sb;
    return stat(path.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode);
}

}  // namespace

FILE* dos_fopen(const char* name, const char* mode) {
    std::string path = mode[0] == 'r' ? pc::resolve_read_name(name) : pc::host_name(name);
    return std::fopen(path.c_str(), mode);
}

int dos_replace(const char* from, const char* to) {
    std::string f = pc::host_name(from), t = pc::host_name(to);
    struct stat sb;
    bool had = stat(t.c_str(), &sb) == 0;
    if (std::rename(f.c_str(), t.c_str()) != 0) return -1;
    if (had) chmod(t.c_str(), sb.st_mode & 07777);
    return 0;
}

int dos_remove(const char* name) { return std::remove(pc::host_name(name).c_str()); }

int dos_write(int handle, const void* buf, unsigned count) {
    if (handle == 2 && capturing) {
        captured.append(static_cast<const char*>(buf), count);
        return int(count);
    }
    if (handle != 1 && handle != 2) return -1;
    FILE* f = handle == 1 ? stdout : stderr;
    size_t n = std::fwrite(buf, 1, count, f);
    std::fflush(f);
    return int(n);
}

int dos_atexit(void (*fn)(void)) {
    if (nhandlers == MAX_ATEXIT) return 1;
    handlers[nhandlers++] = fn;
    return 0;
}

// Each handler is taken off before it runs, so a handler that exits again
// runs only the ones still left, and none twice.
void dos_exit(int code) {
    while (nhandlers > 0) handlers[--nhandlers]();
    if (pc::Frontend* fe = pc::dev::frontend()) fe->ending(code);
    throw pc::ProgramExit{code};
}

namespace pc {

std::string host_name(const char* dos_name) {
    std::string recovery;
    if (dev::recovery_path(dos_name, &recovery)) return recovery;
    size_t n = std::strlen(dos_name);
    std::string out(n * 2 + 4, '\0');  // a 2-byte code becomes at most 3 bytes
    out.resize(johab::to_utf8(dos_name, out.data(), out.size()));
    for (char& c : out)
        if (c == '\\') c = '/';  // after decoding: a Johab trail byte may be 0x5C
    // DOS pads names with blanks and ignores the ones at the end: a name typed
    // into a blank-filled field names the same file without them.
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string resolve_read_name(const char* dos_name) {
    std::string path = host_name(dos_name);
    if (is_font_name(path) && !exists(path) && !config().fonts_dir.empty()) {
        std::string alt = config().fonts_dir + "/" + path;
        if (exists(alt)) return alt;
    }
    return path;
}

int run(int (*fn)(void)) {
    try {
        dos_exit(fn());
    } catch (const ProgramExit& e) {
        return e.code;
    }
}

void capture_stderr(bool on) { capturing = on; }
std::string captured_stderr() { return captured; }

namespace dev {

void dos_reset() {
    nhandlers = 0;
    capturing = false;
    captured.clear();
}

std::string default_fonts_dir() {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = 0;
        std::string dir(exe);
        dir.resize(dir.rfind('/') + 1);
        if (is_dir(dir + "fonts")) return dir + "fonts";
    }
    return GLYPHED_SOURCE_FONTS;
}

}  // namespace dev
}  // namespace pc
