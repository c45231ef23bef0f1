// The recovery files: where a changed set goes when the program ends
// without saving it. The state folder is opened once without following a
// link and then used only through that descriptor, so nothing planted in
// it leads anywhere else; a folder that is not the user's own, or that
// others may write, is refused. Each run keeps its set under a name of its
// own, so editors running at once never replace each other's sets, and a
// run holds a lock on the kept set it is offering or took back, so no other
// start offers it meanwhile.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "ascii.h"
#include "devices.h"

namespace {

// DOS names no one types (the line editor takes no control characters):
// this byte, then a file of the state folder.
constexpr char state_prefix = '\x01';
// Kept sets are recovery*.gly in the state folder, and glyphed-recovery-*.gly
// in the current folder when the state folder could not take one.
constexpr const char kept_stem[] = "recovery";
constexpr const char elsewhere_stem[] = "glyphed-recovery-";
constexpr size_t longest_kept = 40;  // a longer name is none of ours

struct Kept {
    std::string dos;  // its DOS name
    long long when;   // written, in nanoseconds
};

struct Recovery {
    bool opened = false;
    int dir = -1;  // the state folder; -1: none to use
    std::string own, elsewhere;
    std::vector<Kept> kept;  // newest first
    size_t next = 0;
    int held = -1;  // the lock on the set offered last
} rec;

bool ends_with(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// A name this program gives a kept set: the stem, letters, digits and
// dashes, .gly.
bool kept_name(const std::string& name, const char* stem) {
    size_t n = std::strlen(stem);
    if (name.size() > longest_kept || name.compare(0, n, stem) != 0 || !ends_with(name, ".gly")) return false;
    for (size_t i = n; i + 4 < name.size(); i++) {
        char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    }
    return true;
}

std::string unique_id() {
    unsigned char r[6];
    if (getentropy(r, sizeof r) != 0) {
        unsigned long v = (unsigned long)getpid() * 2654435761u ^ (unsigned long)std::time(nullptr);
        for (unsigned char& b : r) b = (unsigned char)(v >>= 5);
    }
    char out[sizeof r * 2 + 1];
    for (size_t i = 0; i < sizeof r; i++) std::snprintf(out + 2 * i, 3, "%02x", r[i]);
    return out;
}

// mkdir -p, the new folders private to the user; links on the way are
// followed, as a path the user gave means them.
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

// The state folder itself, never through a link; -1 with the reason when it
// cannot be had or may not be trusted.
int open_state_dir(const std::string& path, std::string* why) {
    size_t cut = path.find_last_of('/');
    std::string parent = cut == 0 ? "/" : path.substr(0, cut), leaf = path.substr(cut + 1);
    int up = -1;
    if (cut == std::string::npos || leaf.empty() || !make_dirs(parent) ||
        (up = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0) {
        *why = "its folder cannot be made";
        return -1;
    }
    int e = mkdirat(up, leaf.c_str(), 0700) == 0 ? 0 : errno;
    int fd = openat(up, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) e = errno;
    close(up);
    if (fd < 0) {
        *why = e == ENOTDIR || e == ELOOP ? "not a folder" : std::strerror(e);
        return -1;
    }
    struct stat sb;
    if (fstat(fd, &sb) != 0 || sb.st_uid != geteuid()) {
        *why = "a folder of another user";
    } else if (sb.st_mode & 022) {
        *why = "a folder others may write";
    } else {
        if (sb.st_mode & 077) fchmod(fd, 0700);  // ours: private from now on
        return fd;
    }
    close(fd);
    return -1;
}

// Taken by another running editor (where there are no locks, never).
bool held_elsewhere(int fd) { return flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK; }

// The file in dir, never through a link, if it is a regular file of the
// user's; with `lock`, only one no running editor holds, locked then.
int open_kept(int dir, const std::string& name, bool lock, struct stat* sb) {
    int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    if (fstat(fd, sb) != 0 || !S_ISREG(sb->st_mode) || sb->st_uid != geteuid() ||
        (lock && held_elsewhere(fd))) {
        close(fd);
        return -1;
    }
    return fd;
}

void for_each_name(int dir, void (*fn)(int dir, const std::string& name, void* ctx), void* ctx) {
    int copy = dir == AT_FDCWD ? open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : dup(dir);
    DIR* d = copy >= 0 ? fdopendir(copy) : nullptr;
    if (d == nullptr) {
        if (copy >= 0) close(copy);
        return;
    }
    rewinddir(d);  // a copy of dir shares its place
    while (dirent* e = readdir(d)) fn(dir, e->d_name, ctx);
    closedir(d);
}

void add_kept(int dir, const std::string& name, void*) {
    bool state = dir != AT_FDCWD;
    if (!kept_name(name, state ? kept_stem : elsewhere_stem)) return;
    std::string dos = state ? state_prefix + name : name;
    struct stat sb;
    int fd = open_kept(dir, name, false, &sb);
    if (fd < 0 || dos == rec.own) {
        if (fd >= 0) close(fd);
        return;
    }
    close(fd);
    rec.kept.push_back({dos, (long long)sb.st_mtim.tv_sec * 1000000000 + sb.st_mtim.tv_nsec});
}

void open_recovery() {
    if (rec.opened) return;
    rec.opened = true;
    std::string id = unique_id();
    rec.own = state_prefix + (kept_stem + ("-" + id)) + ".gly";
    rec.elsewhere = elsewhere_stem + id + ".gly";
    const std::string& path = pc::config().state_dir;
    std::string why;
    rec.dir = open_state_dir(path, &why);
    if (rec.dir < 0) {
        std::fprintf(stderr, "glyphed: %s: %s; a changed set is kept in the current folder instead\n",
                     path.c_str(), why.c_str());
    } else {
        pc::dev::clean_temporaries(rec.dir);  // what a killed run's save left
        for_each_name(rec.dir, add_kept, nullptr);
    }
    for_each_name(AT_FDCWD, add_kept, nullptr);
    std::stable_sort(rec.kept.begin(), rec.kept.end(),
                     [](const Kept& a, const Kept& b) { return a.when > b.when; });
}

bool enabled() { return !pc::config().state_dir.empty(); }

}  // namespace

const char* pc_recoveryname(void) {
    if (!enabled()) return nullptr;
    open_recovery();
    return rec.own.c_str();
}

const char* pc_recoveryoffer(void) {
    if (!enabled()) return nullptr;
    open_recovery();
    if (rec.held >= 0) close(rec.held);
    rec.held = -1;
    while (rec.next < rec.kept.size()) {
        const std::string& dos = rec.kept[rec.next++].dos;
        int dir;
        std::string name;
        if (!pc::dev::recovery_file(dos.c_str(), &dir, &name)) {
            dir = AT_FDCWD;
            name = dos;
        }
        struct stat sb;
        if (dir != -1 && (rec.held = open_kept(dir, name, true, &sb)) >= 0) return dos.c_str();
    }
    return nullptr;
}

const char* pc_recoveryelsewhere(void) {
    if (!enabled()) return nullptr;
    open_recovery();
    return rec.elsewhere.c_str();
}

namespace pc {

std::string default_state_dir() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/glyphed";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state/glyphed";
    // Without either: the user's home from the password file, else a folder
    // of the user's own among the temporary files.
    struct stat sb;
    if (const passwd* pw = getpwuid(geteuid()))
        if (pw->pw_dir && pw->pw_dir[0] == '/' && stat(pw->pw_dir, &sb) == 0 && S_ISDIR(sb.st_mode))
            return std::string(pw->pw_dir) + "/.local/state/glyphed";
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/glyphed-" + std::to_string(geteuid());
}

namespace dev {

bool recovery_file(const char* dos_name, int* dir, std::string* name) {
    if (dos_name[0] != state_prefix || !enabled()) return false;
    open_recovery();
    *name = dos_name + 1;
    for (char& c : *name) {
        if (c == '/' || c == '\\' || c == state_prefix) c = '_';  // a name, never a path
        c = ascii::lower(c);
    }
    *dir = rec.dir;
    return true;
}

void recovery_reset() {
    if (rec.dir >= 0) close(rec.dir);
    if (rec.held >= 0) close(rec.held);
    rec = Recovery{};
}

}  // namespace dev
}  // namespace pc
