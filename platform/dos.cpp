// DOS as the program sees it: files by DOS name, handle output, exit
// handlers and process exit.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#ifndef __EMSCRIPTEN__
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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
    if (!pc::is_plain_file(fd)) {
        close(fd);
        last_error = DOSERR_NOTFILE;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// ---- The safe save ---------------------------------------------------------
// A new file is made in the target's folder, written, synced and renamed
// over the target, and the folder synced: at every moment the target is the
// whole old file or the whole new one. Our temporary files are unnamed
// where the file system allows it, else named `.glyphed-XXXXXXXX.tmp` and
// locked while they are being written, so that one left by a killed run can
// be told from one still in use and removed.

constexpr char temp_prefix[] = ".glyphed-";
constexpr char temp_suffix[] = ".tmp";
constexpr size_t temp_letters = 8;

bool is_temp_name(const char* name) {
    size_t n = std::strlen(name), p = sizeof temp_prefix - 1, s = sizeof temp_suffix - 1;
    if (n != p + temp_letters + s || std::strncmp(name, temp_prefix, p) != 0 ||
        std::strcmp(name + p + temp_letters, temp_suffix) != 0)
        return false;
    for (size_t i = p; i < p + temp_letters; i++)
        if (!(name[i] >= 'a' && name[i] <= 'z') && !(name[i] >= '0' && name[i] <= '9')) return false;
    return true;
}

// fsync, but not in the browser: there a sync sleeps into the storage's own
// asynchronous sync, which a closing page never sees finish.
bool sync_file(int fd) {
#ifdef __EMSCRIPTEN__
    (void)fd;
    return true;
#else
    return fsync(fd) == 0;
#endif
}

// Our temporary files in the folder that no running save holds (a save
// keeps its file locked), and that are the user's own.
void clean_folder(int dirfd) {
    int dup = fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
    DIR* d = dup < 0 ? nullptr : fdopendir(dup);
    if (d == nullptr) {
        if (dup >= 0) close(dup);
        return;
    }
    while (dirent* e = readdir(d)) {
        if (!is_temp_name(e->d_name)) continue;
        int fd = openat(dirfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) fd = openat(dirfd, e->d_name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat a, b;
        if (fstat(fd, &a) == 0 && S_ISREG(a.st_mode) && a.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(dirfd, e->d_name, &b, AT_SYMLINK_NOFOLLOW) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev)
            unlinkat(dirfd, e->d_name, 0);
        close(fd);
    }
    closedir(d);
}

std::string random_letters(size_t n) {
    static uint64_t seed = uint64_t(getpid()) * 0x9E3779B97F4A7C15u ^ uint64_t(std::time(nullptr));
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    for (size_t i = 0; i < n; i++) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        s += letters[(seed >> 33) % 36];
    }
    return s;
}

// A new file in the folder, locked: unnamed where it can be (*name stays
// empty until link_temp), else under a fresh name, created exclusively so
// that neither a file nor a link of that name is ever touched.
int make_temp(int dirfd, std::string* name) {
    name->clear();
#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
    static const bool proc = access("/proc/self/fd", X_OK) == 0;  // where link_temp finds it
    if (proc) {
        int fd = openat(dirfd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) return flock(fd, LOCK_EX), fd;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
    }
#endif
    for (int tries = 0; tries < 100; tries++) {
        std::string n = temp_prefix + random_letters(temp_letters) + temp_suffix;
        int fd = openat(dirfd, n.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            flock(fd, LOCK_EX);
            *name = n;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

// An unnamed temporary file gets a name, so that it can be renamed.
bool link_temp(int fd, int dirfd, std::string* name) {
    if (!name->empty()) return true;
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int tries = 0; tries < 100; tries++) {
        std::string n = temp_prefix + random_letters(temp_letters) + temp_suffix;
        if (linkat(AT_FDCWD, self.c_str(), dirfd, n.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            *name = n;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// The new file gets the old one's owner, mode, ACL and extended
// attributes; false when any of them cannot be had (the old file is then
// written in place).
bool keep_identity(int fd, int oldfd, const struct stat& old) {
    struct stat now;
    if (fstat(fd, &now) != 0) return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    if (fchmod(fd, old.st_mode & 07777) != 0) return false;
#ifndef __EMSCRIPTEN__
    // After the mode: an ACL sets the group bits to its mask.
    auto names = [](int f, std::vector<char>* out) {
        for (;;) {
            ssize_t n = flistxattr(f, nullptr, 0);
            if (n < 0) return errno == ENOTSUP;  // a file system without them has none
            out->resize(size_t(n));
            n = flistxattr(f, out->data(), out->size());
            if (n >= 0) return out->resize(size_t(n)), true;
            if (errno != ERANGE) return false;
        }
    };
    std::vector<char> had, has, value;
    if (!names(oldfd, &had) || !names(fd, &has)) return false;
    auto each = [](const std::vector<char>& list, auto fn) {
        for (size_t at = 0; at < list.size(); at += std::strlen(list.data() + at) + 1)
            if (!fn(list.data() + at)) return false;
        return true;
    };
    auto listed = [](const std::vector<char>& list, const char* name) {
        for (size_t at = 0; at < list.size(); at += std::strlen(list.data() + at) + 1)
            if (std::strcmp(list.data() + at, name) == 0) return true;
        return false;
    };
    // What the folder gave the new file (a default ACL) and the old had not.
    if (!each(has, [&](const char* n) { return listed(had, n) || fremovexattr(fd, n) == 0; })) return false;
    return each(had, [&](const char* n) {
        for (;;) {
            ssize_t size = fgetxattr(oldfd, n, nullptr, 0);
            if (size < 0) return false;
            value.resize(size_t(size));
            size = fgetxattr(oldfd, n, value.data(), value.size());
            if (size >= 0) return fsetxattr(fd, n, value.data(), size_t(size), 0) == 0;
            if (errno != ERANGE) return false;
        }
    });
#else
    (void)oldfd;
    return true;
#endif
}

bool pwrite_all(int fd, const char* buf, size_t n, off_t at) {
    while (n > 0) {
        ssize_t w = pwrite(fd, buf, n, at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        buf += w, n -= size_t(w), at += w;
    }
    return true;
}

// Where the content of a file from dos_fcreate goes when it is committed:
// renamed over the target, or (in place) written into the old file itself.
struct Replacement {
    int dir = -1;        // the target's folder
    std::string target;  // its name there
    std::string temp;    // the temporary file's name there; "" while unnamed
    bool sync_dir = false;
    // In place: the old file, open for writing; the content, staged; and
    // the copy of the old file kept until the new content is on disk.
    int inplace = -1, reader = -1;
    std::vector<char> staged;
    std::string backup;
    std::string path, dirpath;  // the old file's host path and its folder's
    bool keep = false;
    ~Replacement() {
        if (dir >= 0) close(dir);
        if (inplace >= 0) close(inplace);
        if (reader >= 0) close(reader);
    }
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
    if (s->replace && s->replace->inplace >= 0) {
        try {
            s->replace->staged.insert(s->replace->staged.end(), buf, buf + n);
            return ssize_t(n);
        } catch (const std::bad_alloc&) {
            s->failed = true;
            return 0;
        }
    }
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

// The whole of `from` copied into the new file `to`, synced.
bool copy_file(int from, int to) {
    static char buf[1 << 16];
    for (off_t at = 0;;) {
        ssize_t n = pread(from, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return sync_file(to);
        if (!pwrite_all(to, buf, size_t(n), at)) return false;
        at += n;
    }
}

// A copy of the old file (open in `old`, named `base` in `dirfd`) before it
// is written in place: beside it as NAME~ (NAME.~1~ to NAME.~9~ when that
// is taken), else in the state folder or a temporary one. Its host path,
// or "" when no copy could be made anywhere.
std::string make_backup(int old, int dirfd, const std::string& dir, const std::string& base) {
    std::vector<std::string> places = {dir};
    if (!pc::config().state_dir.empty()) places.push_back(pc::config().state_dir);
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && tmp[0] == '/') places.push_back(tmp);
    places.insert(places.end(), {"/tmp", "/var/tmp"});
    for (const std::string& place : places) {
        int at = place == dir ? dirfd : open(place.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (at < 0) continue;
        std::string made;
        for (int k = 0; k < 10 && made.empty(); k++) {
            std::string name = base + (k == 0 ? "~" : ".~" + std::to_string(k) + "~");
            int fd = openat(at, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno == EEXIST) continue;
            if (fd < 0) break;  // no room, no right: the next place
            bool ok = copy_file(old, fd);
            ok = close(fd) == 0 && ok;
            if (ok) {
                made = place + "/" + name;
            } else {
                unlinkat(at, name.c_str(), 0);
                break;
            }
        }
        if (at != dirfd) close(at);
        if (!made.empty()) return made;
    }
    return "";
}

// The staged content into the old file, which keeps its inode and with it
// its links and owner. The part past the old end goes first, so that a full
// disk or a size limit fails the save while the old content is still
// whole; the rest overwrites blocks the file already has. Should that still
// fail, the copy is put back.
bool write_inplace(Replacement* r) {
    struct stat sb;
    if (fstat(r->inplace, &sb) != 0) return false;
    size_t old = size_t(sb.st_size), n = r->staged.size();
    const char* data = r->staged.data();
    if (n > old) {
        int e = posix_fallocate(r->inplace, off_t(old), off_t(n - old));
        bool full = e == ENOSPC || e == EFBIG || e == EDQUOT;
        if (full) errno = e;  // said by its result, not in errno: the caller tells errno
        if (full || !pwrite_all(r->inplace, data + old, n - old, off_t(old)) || !sync_file(r->inplace)) {
            int why = errno;
            (void)!ftruncate(r->inplace, off_t(old));
            errno = why;
            return false;
        }
    }
    if (pwrite_all(r->inplace, data, std::min(n, old), 0) && (n >= old || ftruncate(r->inplace, off_t(n)) == 0) &&
        sync_file(r->inplace))
        return true;
    int why = errno;  // the failure's, not the putting back's
    int from = open(r->backup.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    bool back = from >= 0 && ftruncate(r->inplace, 0) == 0 && copy_file(from, r->inplace);
    if (from >= 0) close(from);
    if (!back) {
        std::fprintf(stderr, "glyphed: %s was written only in part; its old content is in %s\n",
                     r->path.c_str(), r->backup.c_str());
        r->backup.clear();  // it stays
    }
    errno = why;
    return false;
}

// The last step of fclose: the stream has written its buffer out.
int stream_close(void* c) {
    std::unique_ptr<Stream> s(static_cast<Stream*>(c));
    Replacement* r = s->replace.get();
    bool ok = !s->failed && (r == nullptr || r->keep);
    if (r != nullptr && r->inplace >= 0) {
        if (ok) r->backup = make_backup(r->reader, r->dir, r->dirpath, r->target);
        ok = ok && !r->backup.empty() && write_inplace(r);
        if (!r->backup.empty()) unlink(r->backup.c_str());
        ok = close(s->fd) == 0 && ok;
        return ok ? 0 : EOF;
    }
    // Named before the sync, so that the sync takes the file's link count too.
    if (r != nullptr) ok = ok && link_temp(s->fd, r->dir, &r->temp) && sync_file(s->fd);
    // Renamed while still locked: once closed, another save's sweep would
    // take it for one left by a killed run.
    if (r != nullptr) {
        ok = ok && renameat(r->dir, r->temp.c_str(), r->dir, r->target.c_str()) == 0;
        if (!ok && !r->temp.empty()) unlinkat(r->dir, r->temp.c_str(), 0);
    }
    ok = close(s->fd) == 0 && ok;
    // The new name on disk too, not only the content.
    if (ok && r != nullptr && r->sync_dir && !sync_file(r->dir)) ok = false;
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
        Replacement* r = s->replace.get();
        if (r && r->inplace < 0 && !r->temp.empty()) unlinkat(r->dir, r->temp.c_str(), 0);
        last_error = DOSERR_FAILED;
        return nullptr;
    }
    setvbuf(f, s->buffer.get(), _IOFBF, stream_buffer);
    if (created) pending[f] = s.get();
    s.release();
    return f;
}

// The name a missing file is made under: through every link to the name
// the last one leads to, so that a link to nothing stays a link and its
// target is made only when the save succeeds. False (ELOOP) for a loop.
bool final_name(const std::string& path, std::string* out) {
    std::string p = path;
    for (int hops = 0; hops < 40; hops++) {
        struct stat sb;
        if (lstat(p.c_str(), &sb) != 0 || !S_ISLNK(sb.st_mode)) {
            *out = p;
            return true;
        }
        // The size a link's lstat gives is only a hint (/proc's say 0):
        // a target that fills the buffer is read again into a larger one.
        std::string t;
        for (size_t room = sb.st_size > 0 ? size_t(sb.st_size) + 1 : 256;; room *= 2) {
            std::vector<char> to(room);
            ssize_t n = readlink(p.c_str(), to.data(), room);
            if (n < 0) return false;
            if (size_t(n) < room) {
                t.assign(to.data(), size_t(n));
                break;
            }
            if (room > 65536) return false;
        }
        if (t.empty()) return false;
        size_t slash = p.rfind('/');
        p = t[0] == '/' || slash == std::string::npos ? t : p.substr(0, slash + 1) + t;
    }
    errno = ELOOP;
    return false;
}

// The folder of a path and the name in it.
void split(const std::string& path, std::string* dir, std::string* base) {
    size_t slash = path.rfind('/');
    *dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    *base = slash == std::string::npos ? path : path.substr(slash + 1);
}

int open_dir(const std::string& dir, bool* readable) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    *readable = fd >= 0;
    if (fd < 0) fd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);  // may not list it, may write in it
    return fd;
}

// A save by rename into the folder of `path` (a host path with no links
// left): a fresh file, or one taking the old file's place (`old`: open, its
// stat in *sb). Null with errno set when no temporary file can be had.
FILE* by_rename(const std::string& path, int old, const struct stat* sb, bool* identity_lost) {
    auto r = std::make_unique<Replacement>();
    std::string dir;
    split(path, &dir, &r->target);
    r->dir = open_dir(dir, &r->sync_dir);
    if (r->dir < 0) return nullptr;
    if (r->sync_dir) clean_folder(r->dir);
    int fd = make_temp(r->dir, &r->temp);
    if (fd < 0) return nullptr;
    if (old >= 0 && !keep_identity(fd, old, *sb)) {
        int e = errno;
        close(fd);
        if (!r->temp.empty()) unlinkat(r->dir, r->temp.c_str(), 0);
        *identity_lost = true;
        errno = e;
        return nullptr;
    }
    return stream(fd, "wb", std::move(r), true);
}

// The old file itself gets the content (open in fd, named `target`): held
// back in memory, and written only at the commit, after a copy of the old
// file. Null when the old file cannot be read for that copy: the save is
// refused.
FILE* inplace(int fd, const std::string& target) {
    auto r = std::make_unique<Replacement>();
    split(target, &r->dirpath, &r->target);
    bool readable;
    r->dir = open_dir(r->dirpath, &readable);
    r->inplace = fd;
    r->path = target;
    r->reader = open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat a, b;
    if (r->dir < 0 || r->reader < 0 || fstat(r->reader, &a) != 0 || fstat(fd, &b) != 0 || a.st_ino != b.st_ino ||
        a.st_dev != b.st_dev) {
        last_error = DOSERR_FAILED;
        return nullptr;
    }
    int stage = open("/dev/null", O_RDONLY | O_CLOEXEC);  // the stream's own fd; the bytes go to `staged`
    if (stage < 0) stage = dup(fd);
    return stream(stage, "wb", std::move(r), true);
}

}  // namespace

// A regular file that holds bytes: not the kernel's views in /proc and
// /sys, which look like files but hold none (or a process's memory).
bool pc::is_plain_file(int fd) {
    struct stat sb;
    if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) return false;
#ifndef __EMSCRIPTEN__
    struct statfs fs;
    if (fstatfs(fd, &fs) == 0 && (fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC)) return false;
#endif
    return true;
}

FILE* pc::create_output(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    if (!pc::is_plain_file(fd) || ftruncate(fd, 0) != 0) {
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* f = fdopen(fd, "wb");
    if (f == nullptr) close(fd);
    return f;
}

void pc::clean_temporary_files(const std::string& folder) {
    bool readable;
    int fd = open_dir(folder, &readable);
    if (fd < 0) return;
    if (readable) clean_folder(fd);
    close(fd);
}

int dos_finplace(FILE* f) {
    auto it = pending.find(f);
    return it != pending.end() && it->second->replace && it->second->replace->inplace >= 0;
}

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
    bool lost = false;
    if (fd < 0) {
        if (last_error != DOSERR_NOFILE) return nullptr;
        if (path.empty() || path.back() == '/') return nullptr;  // names no file: NOFILE stands
        std::string made;
        FILE* f = final_name(path, &made) ? by_rename(made, -1, nullptr, &lost) : nullptr;
        if (f == nullptr) last_error = error_of(errno);
        return f;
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
    if (target.empty()) {
        close(fd);
        last_error = DOSERR_FAILED;
        return nullptr;
    }
    if (old.st_nlink == 1) {
        if (FILE* f = by_rename(target, fd, &old, &lost)) {
            close(fd);
            return f;
        }
        if (!lost && errno != EACCES && errno != EPERM) {
            // Out of room or the like: writing in place would cost the old file.
            last_error = error_of(errno);
            close(fd);
            return nullptr;
        }
    }
    // Other links, an owner or attributes the new file cannot have, or a
    // folder that takes no new files: the file itself is written.
    return inplace(fd, target);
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
    } catch (const std::bad_alloc&) {
        // The host ran out where the program could not be told: it ends as
        // after a fatal error, and the exit handlers keep a changed set.
        std::fputs("glyphed: out of memory\n", stderr);
        try {
            run_exit_handlers();
        } catch (...) {
        }
        return 1;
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
    fresh->dir = fcntl(dir, F_DUPFD_CLOEXEC, 0);  // the Replacement's own
    fresh->target = name;
    fresh->sync_dir = true;
    int fd = fresh->dir < 0 ? -1 : make_temp(fresh->dir, &fresh->temp);  // locked: a start sees it is being written
    if (fd < 0 || fchmod(fd, 0600) != 0) {
        last_error = error_of(errno);
        if (fd >= 0) close(fd);
        if (fd >= 0 && !fresh->temp.empty()) unlinkat(fresh->dir, fresh->temp.c_str(), 0);
        return nullptr;
    }
    return stream(fd, "wb", std::move(fresh), true);
}

void clean_temporaries(int dir) { clean_folder(dir); }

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
