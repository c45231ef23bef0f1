// DOS as the program sees it: files by DOS name, handle output, exit
// handlers and process exit.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "ascii.h"
#include "devices.h"
#include "johab.h"
#include "libfonts.h"

namespace {

constexpr int MAX_ATEXIT = 32;
void (*handlers[MAX_ATEXIT])(void);
int nhandlers;

bool capturing;
std::string captured;

bool is_font_name(const std::string& name) {
    for (const libfonts::File& f : libfonts::files)
        if (ascii::iequal(name, f.name)) return true;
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

// Where the program keeps its own copy of a font name; empty for other names.
std::string own_path(const std::string& name) {
    if (!is_font_name(name) || pc::config().fonts_dir.empty()) return "";
    return pc::config().fonts_dir + "/" + name;
}

int last_error;

int error_of(int e) {
    switch (e) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG: return DOSERR_NOFILE;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case ELOOP: return DOSERR_DENIED;
    case EISDIR:
    case ENXIO:
    case ENODEV: return DOSERR_NOTFILE;
    default: return DOSERR_FAILED;
    }
}

// Opens without waiting (a FIFO would wait for its other end) and keeps
// only a regular file; a relative path from the folder open in dir.
int open_regular(const std::string& path, int flags, int dir = AT_FDCWD) {
    int fd = openat(dir, path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        last_error = error_of(errno);
        return -1;
    }
    struct stat sb;
    if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        close(fd);
        last_error = DOSERR_NOTFILE;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

constexpr int temp_letters = 6;
constexpr const char temp_alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// A new file beside `target` (in the folder open in dir) under a name no
// file has: created exclusively, so neither a file nor a link of that name
// is ever touched.
int make_temp(const std::string& target, std::string* temp, int dir = AT_FDCWD, mode_t mode = 0666) {
    static uint64_t seed = uint64_t(getpid()) * 0x9E3779B97F4A7C15u ^ uint64_t(std::time(nullptr));
    for (int tries = 0; tries < 100; tries++) {
        std::string name = target + ".";
        for (int i = 0; i < temp_letters; i++) {
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            name += temp_alphabet[(seed >> 33) % (sizeof temp_alphabet - 1)];
        }
        int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            *temp = name;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

// The new file gets the old one's owner and mode; false when the owner
// cannot be had (the old file is then written in place).
bool keep_identity(int fd, const struct stat& old) {
    struct stat now;
    if (fstat(fd, &now) != 0) return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    return fchmod(fd, old.st_mode & 07777) == 0;
}

// Where the content of a file from dos_fcreate goes when it is committed:
// renamed over the target (both names in the folder open in dir), or
// copied into the target's own open file.
struct Replacement {
    int dir = AT_FDCWD;
    std::string temp, target;
    int inplace = -1;
    bool keep = false;
};

// A host file behind a stdio stream, with a buffer large enough that a
// set of big glyphs streams at the disk's pace.
struct Stream {
    int fd;
    bool failed = false;  // a write failed
    std::unique_ptr<Replacement> replace;
    std::unique_ptr<char[]> buffer;
};

constexpr size_t stream_buffer = 1 << 20;
std::unordered_map<FILE*, Stream*> pending;  // dos_fcreate's files not yet committed

// The bytes written, n unless a write failed.
size_t write_all(int fd, const char* buf, size_t n) {
    size_t done = 0;
    while (done < n) {
        ssize_t w = write(fd, buf + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += size_t(w);
    }
    return done;
}

ssize_t stream_read(void* c, char* buf, size_t n) {
    auto* s = static_cast<Stream*>(c);
    for (;;) {
        ssize_t r = read(s->fd, buf, n);
        if (r >= 0 || errno != EINTR) return r;
    }
}

ssize_t stream_write(void* c, const char* buf, size_t n) {
    auto* s = static_cast<Stream*>(c);
    size_t done = write_all(s->fd, buf, n);
    if (done < n) s->failed = true;
    return ssize_t(done);
}

int stream_seek(void* c, off64_t* offset, int whence) {
    off_t at = lseek(static_cast<Stream*>(c)->fd, *offset, whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
}

// The staged content into the old file itself, which keeps its inode and
// with it its links and owner. The room for it is taken first, so a full
// disk or a size limit refuses the save before a byte of the old file goes.
bool copy_over(int from, int to, char* buf) {
    off_t size = lseek(from, 0, SEEK_END);
    if (size < 0 || lseek(from, 0, SEEK_SET) != 0 || lseek(to, 0, SEEK_SET) != 0) return false;
    int e = posix_fallocate(to, 0, size);  // where it cannot be had at all, the writes go on as before
    if (e == ENOSPC || e == EFBIG || e == EDQUOT) return false;
    for (;;) {
        ssize_t n = read(from, buf, stream_buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return ftruncate(to, size) == 0;  // a shorter set drops the old tail
        if (write_all(to, buf, size_t(n)) != size_t(n)) return false;
    }
}

// On the disk before its name is: a crash never leaves an empty file where
// the old one was. The browser's storage is the page's to sync, and an
// fsync there would wait for a sync that a closing page never sees end.
bool sync_file(int fd) {
#ifdef __EMSCRIPTEN__
    (void)fd;
    return true;
#else
    return fsync(fd) == 0;
#endif
}

// The last step of fclose: the stream has written its buffer out.
int stream_close(void* c) {
    std::unique_ptr<Stream> s(static_cast<Stream*>(c));
    Replacement* r = s->replace.get();
    bool ok = !s->failed && (r == nullptr || r->keep);
    if (r != nullptr && r->inplace >= 0) {
        ok = ok && copy_over(s->fd, r->inplace, s->buffer.get());
        ok = close(r->inplace) == 0 && ok;
    }
    if (r != nullptr && r->inplace < 0) ok = ok && sync_file(s->fd);
    ok = close(s->fd) == 0 && ok;
    if (r != nullptr && r->inplace < 0) {
        ok = ok && renameat(r->dir, r->temp.c_str(), r->dir, r->target.c_str()) == 0;
        if (!ok) unlinkat(r->dir, r->temp.c_str(), 0);
        if (ok && r->dir != AT_FDCWD) sync_file(r->dir);
    }
    return ok ? 0 : EOF;
}

// With `created`, the file is dos_fcreate's and waits for dos_fcommit.
FILE* stream(int fd, const char* mode, std::unique_ptr<Replacement> replace, bool created) {
    auto s = std::make_unique<Stream>();
    s->fd = fd;
    s->replace = std::move(replace);
    s->buffer.reset(new char[stream_buffer]);
    FILE* f = fopencookie(s.get(), mode, {stream_read, stream_write, stream_seek, stream_close});
    if (f == nullptr) {
        close(fd);
        if (s->replace && s->replace->inplace >= 0) close(s->replace->inplace);
        if (s->replace && s->replace->inplace < 0) unlinkat(s->replace->dir, s->replace->temp.c_str(), 0);
        last_error = DOSERR_FAILED;
        return nullptr;
    }
    setvbuf(f, s->buffer.get(), _IOFBF, stream_buffer);
    if (created) pending[f] = s.get();
    s.release();
    return f;
}

// The old file itself gets the content (open in fd). It is staged in an
// unnamed file first, so that a write that fails (a full disk, a size
// limit) still leaves the old file as it was; with no room to stage, it
// is written directly, as a plain open would.
FILE* inplace(int fd) {
    if (FILE* t = std::tmpfile()) {
        int stage = fcntl(fileno(t), F_DUPFD_CLOEXEC, 0);
        std::fclose(t);
        if (stage >= 0) {
            auto r = std::make_unique<Replacement>();
            r->inplace = fd;
            return stream(stage, "wb", std::move(r), true);
        }
    }
    if (ftruncate(fd, 0) != 0) {
        last_error = error_of(errno);
        close(fd);
        return nullptr;
    }
    return stream(fd, "wb", nullptr, true);
}

}  // namespace

FILE* dos_fopen(const char* name, const char* mode) {
    bool plus = std::strchr(mode, '+') != nullptr;
    int access = plus ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
    int flags;
    switch (mode[0]) {
    case 'r': flags = access; break;
    case 'w': flags = access | O_CREAT; break;
    case 'a': flags = access | O_CREAT | O_APPEND; break;
    default: last_error = DOSERR_FAILED; return nullptr;
    }
    int dir;
    std::string kept;
    if (pc::dev::recovery_file(name, &dir, &kept)) {
        // Only read; never through a link.
        if (mode[0] != 'r' || plus || dir < 0) {
            last_error = dir < 0 ? DOSERR_NOFILE : DOSERR_DENIED;
            return nullptr;
        }
        int fd = open_regular(kept, O_RDONLY | O_NOFOLLOW, dir);
        return fd < 0 ? nullptr : stream(fd, mode, nullptr, false);
    }
    std::string path = mode[0] == 'r' ? pc::resolve_read_name(name) : pc::host_name(name);
    int fd = open_regular(path, flags);
    if (fd < 0) return nullptr;
    if (mode[0] == 'w' && ftruncate(fd, 0) != 0) {  // only now: a refused file is never cut
        last_error = error_of(errno);
        close(fd);
        return nullptr;
    }
    return stream(fd, mode, nullptr, false);
}

FILE* dos_fcreate(const char* name) {
    int dir;
    std::string kept;
    if (pc::dev::recovery_file(name, &dir, &kept)) return pc::dev::create_at(dir, kept);
    return pc::create_file(pc::host_name(name));
}

FILE* pc::create_file(const std::string& path) {
    // Past a file size limit a write then fails with EFBIG instead of the
    // signal ending the program in the middle of a save.
    std::signal(SIGXFSZ, SIG_IGN);
    // The old file exactly as a plain open for writing would take it: the
    // same refusals, through the same links.
    int fd = open_regular(path, O_WRONLY);
    if (fd < 0) {
        if (last_error != DOSERR_NOFILE) return nullptr;
        struct stat lsb;
        if (lstat(path.c_str(), &lsb) == 0) {
            // A link to nothing: its target is made, as a plain open makes it.
            fd = open_regular(path, O_WRONLY | O_CREAT);
            return fd < 0 ? nullptr : inplace(fd);
        }
        if (path.empty() || path.back() == '/') return nullptr;  // names no file: NOFILE stands
        auto fresh = std::make_unique<Replacement>();
        fresh->target = path;
        int tfd = make_temp(path, &fresh->temp);
        if (tfd < 0) {
            last_error = error_of(errno);
            return nullptr;
        }
        return stream(tfd, "wb", std::move(fresh), true);
    }
    struct stat old;
    fstat(fd, &old);
    // Through a link, the file it leads to is the one replaced.
    std::string target;
    if (char* real = realpath(path.c_str(), nullptr)) {
        struct stat rsb;
        if (stat(real, &rsb) == 0 && rsb.st_dev == old.st_dev && rsb.st_ino == old.st_ino) target = real;
        std::free(real);
    }
    if (!target.empty() && old.st_nlink == 1) {
        auto repl = std::make_unique<Replacement>();
        repl->target = target;
        int tfd = make_temp(target, &repl->temp);
        if (tfd >= 0) {
            if (keep_identity(tfd, old)) {
                close(fd);
                return stream(tfd, "wb", std::move(repl), true);
            }
            close(tfd);
            unlink(repl->temp.c_str());
        } else if (errno != EACCES && errno != EPERM) {
            // Out of room or the like: writing in place would cost the old file.
            last_error = error_of(errno);
            close(fd);
            return nullptr;
        }
    }
    // Other links, an owner the new file cannot have, or a folder that
    // takes no new files: the file itself is written.
    return inplace(fd);
}

int dos_fcommit(FILE* f, int keep) {
    auto it = pending.find(f);
    if (it == pending.end()) {
        std::fclose(f);
        return -1;
    }
    Stream* s = it->second;
    pending.erase(it);
    bool ok = keep && !std::ferror(f);
    if (s->replace) s->replace->keep = ok;
    if (std::fclose(f) != 0) ok = false;  // the close puts the content in place; s is gone
    return ok ? 0 : -1;
}

int dos_error(void) { return last_error; }

int dos_remove(const char* name) {
    int dir;
    std::string kept;
    if (pc::dev::recovery_file(name, &dir, &kept)) return dir < 0 ? -1 : unlinkat(dir, kept.c_str(), 0);
    return std::remove(pc::host_name(name).c_str());
}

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
    pc::run_exit_handlers();
    if (pc::Frontend* fe = pc::dev::frontend()) fe->ending(code);
    throw pc::ProgramExit{code};
}

namespace pc {

void run_exit_handlers() {
    while (nhandlers > 0) handlers[--nhandlers]();
}

std::string host_name(const char* dos_name) {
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
    if (!exists(path)) {
        std::string alt = own_path(path);
        if (!alt.empty() && exists(alt)) return alt;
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

FILE* create_at(int dir, const std::string& name) {
    std::signal(SIGXFSZ, SIG_IGN);  // as in create_file
    if (dir < 0) {
        last_error = DOSERR_NOFILE;
        return nullptr;
    }
    auto fresh = std::make_unique<Replacement>();
    fresh->dir = dir;
    fresh->target = name;
    int fd = make_temp(name, &fresh->temp, dir, 0600);
    if (fd < 0) {
        last_error = error_of(errno);
        return nullptr;
    }
    flock(fd, LOCK_EX);  // a start that finds it sees it is being written
    return stream(fd, "wb", std::move(fresh), true);
}

bool temp_name(const std::string& name) {
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || name.size() - dot - 1 != temp_letters) return false;
    return name.find_first_not_of(temp_alphabet, dot + 1) == std::string::npos;
}

void dos_reset() {
    nhandlers = 0;
    last_error = 0;
    capturing = false;
    captured.clear();
}

// fonts/ beside a build binary, bin/../share/glyphed/fonts in an installed
// tree, then the source tree's fonts/ (not in a packaged build).
std::string default_fonts_dir() {
    std::error_code ec;
    std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    if (!ec)
        for (const auto& dir : {bin / "fonts", bin.parent_path() / "share/glyphed/fonts"})
            if (is_dir(dir.string())) return dir.string();
#ifdef GLYPHED_SOURCE_FONTS
    return GLYPHED_SOURCE_FONTS;
#else
    return "";
#endif
}

}  // namespace dev
}  // namespace pc

const char* dos_ownfile(const char* name) {
    static std::string dos;
    std::string own = own_path(pc::host_name(name));
    // Back to a DOS name: none for a folder whose name Johab cannot spell.
    dos.assign(own.size() + 1, '\0');
    int n = johab::from_utf8(own.data(), own.size(), dos.data());
    if (own.empty() || n < 0 || own.find('\\') != std::string::npos || !exists(own)) return nullptr;
    dos.resize(n);
    return dos.c_str();
}
