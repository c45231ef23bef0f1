// DOS services: exit handlers, handle output, names and files.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "johab.h"
#include "machine_fixture.h"

namespace fs = std::filesystem;

namespace {

std::vector<int> order;
void h1() { order.push_back(1); }
void h2() { order.push_back(2); }
void h3_exits() {
    order.push_back(3);
    dos_exit(5);
}
int returns_7() {
    dos_atexit(h1);
    return 7;
}
int exits_3() {
    dos_atexit(h1);
    dos_atexit(h2);
    dos_exit(3);
}
int runs_out_of_memory() {
    dos_atexit(h1);
    throw std::bad_alloc();
}
int exits_from_handler() {
    dos_atexit(h1);
    dos_atexit(h3_exits);
    dos_atexit(h2);
    dos_exit(1);
}

class Dos : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        order.clear();
        dir = fs::temp_directory_path() / ("glyphed_dos_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        old_cwd = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path(old_cwd);
        fs::remove_all(dir);
        MachineTest::TearDown();
    }
    static std::string slurp(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    fs::path dir, old_cwd;
};

TEST_F(Dos, ExitHandlersRunLastFirstOnceOnEveryExit) {
    EXPECT_EQ(pc::run(returns_7), 7);
    EXPECT_EQ(order, std::vector<int>{1});
    order.clear();
    EXPECT_EQ(pc::run(exits_3), 3);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    order.clear();
    // An exit from inside a handler finishes the rest, none twice, with its code.
    EXPECT_EQ(pc::run(exits_from_handler), 5);
    EXPECT_EQ(order, (std::vector<int>{2, 3, 1}));
    order.clear();
    EXPECT_EQ(pc::run(returns_7), 7);  // the list was emptied by the exits
    EXPECT_EQ(order, std::vector<int>{1});
    order.clear();
    // The host's memory running out ends the program as an error does.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(pc::run(runs_out_of_memory), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "glyphed: out of memory\n");
    EXPECT_EQ(order, std::vector<int>{1});
}

TEST_F(Dos, AtexitHoldsThirtyTwo) {
    for (int i = 0; i < 32; ++i) EXPECT_EQ(dos_atexit(h1), 0);
    EXPECT_NE(dos_atexit(h1), 0);
}

TEST_F(Dos, HandleTwoIsCapturable) {
    pc::capture_stderr(true);
    EXPECT_EQ(dos_write(2, "\r\nFatal error\r\n", 15), 15);
    EXPECT_EQ(pc::captured_stderr(), "\r\nFatal error\r\n");
    EXPECT_EQ(dos_write(7, "x", 1), -1);
    pc::reset(pc::Config{});
    EXPECT_EQ(pc::captured_stderr(), "");
}

TEST_F(Dos, JohabNamesBecomeUtf8HostNames) {
    struct Case {
        const char* dos;
        const char* host;
    };
    const Case cases[] = {
        {"GLYPHS.DAT", "GLYPHS.DAT"},
        {"DIR\\SUB\\A.BIN", "DIR/SUB/A.BIN"},
        {"한글.fnt"_jh, "한글.fnt"},
        {"자료\\글꼴"_jh, "자료/글꼴"},
        // 0x5C as a Johab trail byte is part of the syllable, not a separator.
        {"\x8b\x5c", "귶"},
        // trailing blanks are padding, as DOS takes them; others are kept
        {"한글      "_jh, "한글"},
        {" A B.GLY  ", " A B.GLY"},
        {"   ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(pc::host_name(c.dos), c.host) << c.host;
}

TEST_F(Dos, FilesOpenUnderTheirHostNames) {
    fs::create_directories("자료");
    FILE* f = dos_fopen("자료\\글꼴.DAT"_jh, "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("abc", f);
    std::fclose(f);
    EXPECT_EQ(slurp(dir / "자료" / "글꼴.DAT"), "abc");
    EXPECT_EQ(dos_fopen("없음.DAT"_jh, "rb"), nullptr);
    EXPECT_EQ(dos_remove("자료\\글꼴.DAT"_jh), 0);
    EXPECT_FALSE(fs::exists(dir / "자료" / "글꼴.DAT"));
}

// Writes `content` through dos_fcreate and dos_fcommit: 0 when it was
// saved, else the reason (dos_error() or -1 for a failed commit).
int save(const char* name, const std::string& content) {
    FILE* f = dos_fcreate(name);
    if (f == nullptr) return dos_error();
    bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    return dos_fcommit(f, ok) == 0 ? 0 : -1;
}

std::vector<std::string> listing(const fs::path& d) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(d)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Runs fn in a child process (as `uid` unless -1) and returns its exit code;
// -signal if a signal ended it.
int in_child(uid_t uid, const std::function<int()>& fn) {
    pid_t pid = fork();
    if (pid == 0) {
        if (uid != uid_t(-1) && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0))
            _exit(120);
        _exit(fn());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST_F(Dos, SaveReplacesTheWholeFileAndKeepsItsMode) {
    std::ofstream("old.bin") << "old content, longer";
    chmod("old.bin", 0640);
    ASSERT_EQ(save("old.bin", "new"), 0);
    EXPECT_EQ(slurp("old.bin"), "new");
    struct stat sb;
    ASSERT_EQ(stat("old.bin", &sb), 0);
    EXPECT_EQ(sb.st_mode & 07777, 0640u);
    // A new file is made as fopen makes it; nothing else is left beside them.
    ASSERT_EQ(save("fresh.bin", "b"), 0);
    EXPECT_EQ(slurp("fresh.bin"), "b");
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"fresh.bin", "old.bin"}));
    // A save given up, or one into a folder that is not there, leaves all as it was.
    FILE* f = dos_fcreate("old.bin");
    ASSERT_NE(f, nullptr);
    std::fputs("half", f);
    EXPECT_NE(dos_fcommit(f, 0), 0);
    EXPECT_EQ(slurp("old.bin"), "new");
    EXPECT_EQ(save("nodir\\x.bin", "x"), DOSERR_NOFILE);
    EXPECT_EQ(save("   ", "x"), DOSERR_NOFILE);  // a blank name names no file
    EXPECT_EQ(save("newdir\\", "x"), DOSERR_NOFILE);
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"fresh.bin", "old.bin"}));
}

TEST_F(Dos, SaveTouchesNoOtherFileAndKeepsLinks) {
    fs::create_directories("sub");
    std::ofstream("font.$$$") << "unrelated";
    std::ofstream("sub/real.gly") << "old";
    fs::create_symlink("sub/real.gly", "font2.$$$");
    std::ofstream("font2") << "old2";
    fs::create_symlink("sub/real.gly", "link.gly");
    std::ofstream("hard1") << "old";
    fs::create_hard_link("hard1", "hard2");
    struct stat before;
    stat("hard1", &before);

    ASSERT_EQ(save("font", "set"), 0);
    EXPECT_EQ(slurp("font.$$$"), "unrelated");
    ASSERT_EQ(save("font2", "set2"), 0);
    EXPECT_TRUE(fs::is_symlink("font2.$$$"));
    EXPECT_EQ(slurp("font2"), "set2");
    // A symbolic link stays one; the file it leads to gets the content.
    ASSERT_EQ(save("link.gly", "through the link"), 0);
    EXPECT_TRUE(fs::is_symlink("link.gly"));
    EXPECT_EQ(slurp("sub/real.gly"), "through the link");
    // A file with other links is written in place: they all see it.
    ASSERT_EQ(save("hard1", "both"), 0);
    EXPECT_EQ(slurp("hard2"), "both");
    struct stat after;
    stat("hard1", &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"font", "font.$$$", "font2", "font2.$$$", "hard1",
                                                      "hard2", "link.gly", "sub"}));
    EXPECT_EQ(listing(dir / "sub"), std::vector<std::string>{"real.gly"});
}

TEST_F(Dos, OnlyRegularFilesOpenAndNothingWaits) {
    ASSERT_EQ(mkfifo("fifo", 0666), 0);
    fs::create_directories("folder");
    const char* names[] = {"fifo", "folder", "/dev/null", "/dev/tty"};
    for (const char* name : names) {
        if (std::string(name) == "/dev/tty" && access(name, F_OK) != 0) continue;
        EXPECT_EQ(dos_fopen(name, "rb"), nullptr) << name;
        EXPECT_EQ(dos_error(), DOSERR_NOTFILE) << name;
        EXPECT_EQ(dos_fopen(name, "wb"), nullptr) << name;
        EXPECT_EQ(save(name, "x"), DOSERR_NOTFILE) << name;
    }
    EXPECT_TRUE(fs::is_fifo("fifo"));
    EXPECT_TRUE(fs::is_directory("folder"));
    EXPECT_EQ(dos_fopen("missing", "rb"), nullptr);
    EXPECT_EQ(dos_error(), DOSERR_NOFILE);
}

TEST_F(Dos, SizeLimitFailsTheSaveInsteadOfEndingTheProgram) {
    // Replaced or written in place (a file with another link), the old
    // file stays whole, nothing is left beside it, and errno says why.
    std::ofstream("keep.gly") << "old";
    std::ofstream("linked.gly") << "old";
    fs::create_hard_link("linked.gly", "other.gly");
    for (const char* name : {"keep.gly", "linked.gly"}) {
        int rc = in_child(uid_t(-1), [name] {
            struct rlimit lim = {4096, 4096};
            setrlimit(RLIMIT_FSIZE, &lim);
            if (save(name, std::string(100000, 'x')) != -1) return 1;
            return errno == EFBIG ? 0 : 2;  // what a caller tells the user
        });
        EXPECT_EQ(rc, 0) << name << (rc == 2 ? ": the failure not said as the file's size" : ": the save did not fail cleanly");
        EXPECT_EQ(slurp(name), "old") << name;
    }
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"keep.gly", "linked.gly", "other.gly"}));
}

// A small ext2 file system of its own, loop-mounted (root only): for full
// disks, and for what a power cut would leave (a copy of its image).
class SmallDisk {
  public:
    SmallDisk(const fs::path& image, const fs::path& at, int kb) : image_(image), at_(at) {
        fs::create_directories(at);
        std::string cmd = "truncate -s " + std::to_string(kb) + "K " + image.string() + " && mkfs.ext2 -q -F -m 0 " +
                          image.string() + " >/dev/null 2>&1 && mount -o loop " + image.string() + " " +
                          at.string() + " 2>/dev/null";
        mounted_ = geteuid() == 0 && std::system(cmd.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) std::system(("umount " + at_.string()).c_str());
    }
    bool mounted() const { return mounted_; }
    // The file system as a crash now would leave it: only what reached the
    // device, read from a copy of the image mounted on its own.
    std::string after_crash(const std::string& name) {
        fs::path copy = image_.string() + ".crash", at = at_.string() + ".crash";
        fs::copy_file(image_, copy, fs::copy_options::overwrite_existing);
        fs::create_directories(at);
        if (std::system(("mount -o loop,ro " + copy.string() + " " + at.string() + " 2>/dev/null").c_str()) != 0)
            return "(the copy does not mount)";
        std::string text;
        {
            std::ifstream f(at / name, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(f), {});
        }
        std::system(("umount " + at.string()).c_str());
        return text;
    }

  private:
    fs::path image_, at_;
    bool mounted_ = false;
};

// On a disk without room for the new content, every path fails the save
// and leaves the old file whole: with nowhere to stage the content
// (TMPDIR unusable) as much as with a temporary folder.
TEST_F(Dos, FullDiskFailsTheSaveAndKeepsTheOldFile) {
    SmallDisk disk(dir / "disk.img", dir / "disk", 1024);
    if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small file system";
    const std::string old(3000, 'o');
    std::ofstream("disk/alone.gly") << old;
    std::ofstream("disk/linked.gly") << old;
    fs::create_hard_link("disk/linked.gly", "disk/other.gly");
    std::ofstream("disk/filler") << std::string(900 * 1024, 'f');
    const char* tmpdirs[] = {nullptr, "/nonexistent"};
    for (const char* tmpdir : tmpdirs) {
        for (const char* name : {"disk/alone.gly", "disk/linked.gly"}) {
            int rc = in_child(uid_t(-1), [&] {
                if (tmpdir) setenv("TMPDIR", tmpdir, 1);
                return save(name, std::string(400 * 1024, 'n')) != 0 ? 0 : 1;
            });
            EXPECT_EQ(rc, 0) << name << ": the save did not fail";
            EXPECT_EQ(slurp(name), old) << name << " with TMPDIR " << (tmpdir ? tmpdir : "unset");
        }
    }
    EXPECT_EQ(listing("disk"),
              (std::vector<std::string>{"alone.gly", "filler", "linked.gly", "lost+found", "other.gly"}));
}

// A save that says it is done is on the disk: file and name, by rename or
// in place.
TEST_F(Dos, SavedContentIsOnTheDiskWhenTheSaveReturns) {
    SmallDisk disk(dir / "disk.img", dir / "disk", 2048);
    if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small file system";
    std::ofstream("disk/alone.gly") << "old";
    std::ofstream("disk/linked.gly") << "old";
    fs::create_hard_link("disk/linked.gly", "disk/other.gly");
    std::system("sync");
    for (const char* name : {"alone.gly", "linked.gly", "fresh.gly"}) {
        std::string content = std::string(name) + std::string(50000, '!');
        ASSERT_EQ(save(("disk/" + std::string(name)).c_str(), content), 0) << name;
        EXPECT_TRUE(disk.after_crash(name) == content) << name << ": not on the disk";
    }
}

// A run killed during a save: the old file is whole, or the new one is, or
// (in place) the old content waits in NAME~; a temporary file it leaves is
// removed by the next save in that folder.
TEST_F(Dos, KilledSaveLeavesAWholeFileAndNothingForLong) {
    const size_t size = 16 << 20;
    const std::string old(size, 'o'), fresh(size, 'n');
    for (bool linked : {false, true}) {
        for (int when : {0, 1}) {  // before the commit, or during it
            SCOPED_TRACE(std::string(linked ? "in place" : "by rename") + (when ? ", in the commit" : ", writing"));
            fs::remove_all(dir / "k");
            fs::create_directories(dir / "k");
            std::ofstream("k/a.gly") << old;
            if (linked) fs::create_hard_link("k/a.gly", "k/b.gly");
            pid_t pid = fork();
            if (pid == 0) {
                FILE* f = dos_fcreate("k/a.gly");
                std::fwrite(fresh.data(), 1, fresh.size(), f);
                std::fflush(f);
                if (when == 0) kill(getpid(), SIGKILL);
                dos_fcommit(f, 1);
                _exit(0);
            }
            bool reaped = false;
            if (when == 1) {
                // Killed as soon as the file is seen changing.
                for (char c = 'o'; c == 'o' && !reaped;) {
                    reaped = waitpid(pid, nullptr, WNOHANG) == pid;
                    int g = open("k/a.gly", O_RDONLY);
                    if (g >= 0 && pread(g, &c, 1, 0) != 1) c = 'o';
                    if (g >= 0) close(g);
                }
                if (!reaped) kill(pid, SIGKILL);
            }
            if (!reaped) waitpid(pid, nullptr, 0);
            std::string now = slurp("k/a.gly");
            bool whole = now == old || now == fresh;
            if (!whole) {
                ASSERT_TRUE(fs::exists("k/a.gly~")) << "a mix of old and new, and no copy";
                EXPECT_EQ(slurp("k/a.gly~"), old);
            }
            ASSERT_EQ(save("k/a.gly", "again"), 0);
            std::vector<std::string> want = {"a.gly"};
            if (fs::exists("k/a.gly~")) want.push_back("a.gly~");
            if (linked) want.push_back("b.gly");
            std::sort(want.begin(), want.end());
            EXPECT_EQ(listing("k"), want);
        }
    }
}

// Only our own temporary files that no running save holds are removed.
TEST_F(Dos, StaleTemporaryFilesGoAtTheNextSave) {
    std::ofstream(".glyphed-abcd1234.tmp") << "left by a killed run";
    std::ofstream(".glyphed-held0000.tmp") << "a save still running";
    std::ofstream(".glyphed-x.tmp") << "not a name of ours";
    std::ofstream("a.gly.tmp") << "the user's";
    fs::create_directories(".glyphed-dir00000.tmp");
    fs::create_symlink("a.gly.tmp", ".glyphed-link0000.tmp");
    int held = open(".glyphed-held0000.tmp", O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ASSERT_EQ(save("saved.gly", "x"), 0);
    EXPECT_EQ(listing(dir), (std::vector<std::string>{".glyphed-dir00000.tmp", ".glyphed-held0000.tmp",
                                                      ".glyphed-link0000.tmp", ".glyphed-x.tmp", "a.gly.tmp",
                                                      "saved.gly"}));
    close(held);
    // At start the program cleans its folder and the state folder alike.
    pc::clean_temporary_files(dir.string());
    EXPECT_FALSE(fs::exists(".glyphed-held0000.tmp"));
}

// Saves into one folder from processes running at once: each save's
// sweep of stale temporary files must never take another's that is still
// on its way to its name.
TEST_F(Dos, SavesRunningAtOnceInOneFolderAllLand) {
    constexpr int writers = 4, saves = 150;
    pid_t sweeper = fork();
    if (sweeper == 0)
        for (;;) pc::clean_temporary_files(dir.string());
    std::vector<pid_t> kids;
    for (int w = 0; w < writers; w++) {
        pid_t pid = fork();
        if (pid == 0) {
            std::string name = "w" + std::to_string(w) + ".bin";
            int failed = 0;
            for (int i = 0; i < saves; i++) failed += save(name.c_str(), std::string(64, char('a' + w))) != 0;
            _exit(failed > 255 ? 255 : failed);
        }
        kids.push_back(pid);
    }
    for (pid_t pid : kids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "saves failed: " << WEXITSTATUS(status);
    }
    kill(sweeper, SIGKILL);
    waitpid(sweeper, nullptr, 0);
    for (int w = 0; w < writers; w++)
        EXPECT_EQ(slurp("w" + std::to_string(w) + ".bin"), std::string(64, char('a' + w)));
}

// The new file has what the old one had: its ACL (the group's read-only
// entry stays read-only) and its extended attributes, and nothing the
// folder would give a file made there.
TEST_F(Dos, SaveKeepsTheAclAndExtendedAttributes) {
    // user::rw- user:65534:rw- group::r-- mask::rw- other::r--
    auto acl = [](std::initializer_list<std::array<uint32_t, 3>> entries) {
        std::string v = {2, 0, 0, 0};
        for (auto [tag, perm, id] : entries)
            for (uint32_t x : {tag | perm << 16, id}) v.append({char(x), char(x >> 8), char(x >> 16), char(x >> 24)});
        return v;
    };
    const std::string access = acl({{1, 6, ~0u}, {2, 6, 65534}, {4, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}});
    const std::string inherit = acl({{1, 7, ~0u}, {4, 7, ~0u}, {8, 7, 65534}, {0x10, 7, ~0u}, {0x20, 7, ~0u}});
    std::ofstream("a.gly") << "old";
    if (setxattr("a.gly", "user.glyphed.note", "kept", 4, 0) != 0 ||
        setxattr("a.gly", "system.posix_acl_access", access.data(), access.size(), 0) != 0 ||
        setxattr(".", "system.posix_acl_default", inherit.data(), inherit.size(), 0) != 0)
        GTEST_SKIP() << "no ACLs or extended attributes here";
    auto attr = [](const char* name) {
        char buf[256];
        ssize_t n = getxattr("a.gly", name, buf, sizeof buf);
        return n < 0 ? std::string("(none)") : std::string(buf, size_t(n));
    };
    struct stat before, after;
    stat("a.gly", &before);
    ASSERT_EQ(save("a.gly", "new"), 0);
    stat("a.gly", &after);
    EXPECT_EQ(slurp("a.gly"), "new");
    EXPECT_NE(after.st_ino, before.st_ino);  // renamed into place
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(attr("system.posix_acl_access"), access);
    EXPECT_EQ(attr("user.glyphed.note"), "kept");
    EXPECT_EQ(attr("system.posix_acl_default"), "(none)");
}

// Through a link to nothing, the name it leads to is made only by a save
// that succeeds; the link stays a link.
TEST_F(Dos, ALinkToNothingGetsItsTargetOnlyFromASave) {
    fs::create_directories("sub");
    fs::create_symlink("../made.gly", "sub/link.gly");
    fs::create_symlink("sub/link.gly", "chain.gly");
    for (const char* name : {"sub/link.gly", "chain.gly"}) {
        FILE* f = dos_fcreate(name);
        ASSERT_NE(f, nullptr) << name;
        std::fputs("half", f);
        EXPECT_NE(dos_fcommit(f, 0), 0);
        EXPECT_FALSE(fs::exists("made.gly")) << name;
    }
    ASSERT_EQ(save("chain.gly", "whole"), 0);
    EXPECT_TRUE(fs::is_symlink("chain.gly") && fs::is_symlink("sub/link.gly"));
    EXPECT_EQ(slurp("made.gly"), "whole");
    fs::create_symlink("loop.gly", "loop.gly");
    EXPECT_EQ(save("loop.gly", "x"), DOSERR_DENIED);
}

// As an ordinary user, whatever a plain open would refuse is refused, and
// what it would allow is done without changing whose the file is.
TEST_F(Dos, AnOrdinaryUserGetsWhatAPlainOpenGives) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as the user nobody";
    struct passwd* pw = getpwnam("nobody");
    if (pw == nullptr) GTEST_SKIP() << "no user nobody";
    uid_t nobody = pw->pw_uid;
    chmod(dir.c_str(), 0755);
    auto file = [&](const fs::path& p, const char* text, mode_t mode, uid_t owner) {
        std::ofstream(p) << text;
        chmod(p.c_str(), mode);
        chown(p.c_str(), owner, owner == 0 ? 0 : nobody);
    };
    auto folder = [&](const fs::path& p, mode_t mode, uid_t owner) {
        fs::create_directories(p);
        chown(p.c_str(), owner, owner == 0 ? 0 : nobody);
        chmod(p.c_str(), mode);
    };
    folder("mine", 0755, nobody);
    file("mine/readonly.gly", "old", 0444, nobody);
    file("mine/unreadable.gly", "old", 0200, nobody);
    file("mine/shared.gly", "old", 0666, 0);  // root's, writable by all
    folder("sticky", 01777, 0);
    file("sticky/roots.gly", "old", 0644, 0);
    folder("closed", 0555, nobody);  // takes no new files
    file("closed/open.gly", "old", 0644, nobody);

    struct Case {
        const char* name;
        int want;          // save()'s result
        const char* text;  // the file's content afterwards
    };
    const Case cases[] = {
        {"mine/readonly.gly", DOSERR_DENIED, "old"},
        {"sticky/roots.gly", DOSERR_DENIED, "old"},
        {"mine/shared.gly", 0, "new"},
        {"closed/open.gly", 0, "new"},
        {"closed/fresh.gly", DOSERR_DENIED, nullptr},
        {"mine/made.gly", 0, "new"},
    };
    for (const Case& c : cases) {
        struct stat before = {};
        stat(c.name, &before);
        EXPECT_EQ(in_child(nobody, [&] { return save(c.name, "new") & 0xFF; }), c.want & 0xFF) << c.name;
        if (c.text == nullptr) {
            EXPECT_FALSE(fs::exists(c.name)) << c.name;
            continue;
        }
        EXPECT_EQ(slurp(c.name), c.text) << c.name;
        struct stat after;
        ASSERT_EQ(stat(c.name, &after), 0) << c.name;
        if (before.st_ino != 0) {
            EXPECT_EQ(after.st_uid, before.st_uid) << c.name;
            EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
        }
    }
    // Root saving a user's file replaces it with one of the same owner and mode.
    file("mine/users.gly", "old", 0640, nobody);
    ASSERT_EQ(save("mine/users.gly", "new"), 0);
    struct stat sb;
    ASSERT_EQ(stat("mine/users.gly", &sb), 0);
    EXPECT_EQ(sb.st_uid, nobody);
    EXPECT_EQ(sb.st_mode & 07777, 0640u);
    EXPECT_EQ(slurp("mine/users.gly"), "new");
    EXPECT_EQ(listing("closed"), std::vector<std::string>{"open.gly"});
    EXPECT_EQ(listing("sticky"), std::vector<std::string>{"roots.gly"});
    // Reading: a file that is there but may not be read is not a missing one.
    EXPECT_EQ(in_child(nobody,
                       [] {
                           FILE* f = dos_fopen("mine/unreadable.gly", "rb");
                           return f == nullptr ? dos_error() : 0;
                       }),
              DOSERR_DENIED);
}

TEST_F(Dos, FontNamesFallBackToTheFontsDirectory) {
    fs::create_directories(dir / "fonts");
    std::ofstream(dir / "fonts" / "ENGKOP.FNT") << "from fonts";
    std::ofstream(dir / "fonts" / "OTHER.FNT") << "not a font name";
    pc::Config c;
    c.fonts_dir = (dir / "fonts").string();
    pc::reset(c);
    auto read = [&](const char* name) -> std::string {
        FILE* f = dos_fopen(name, "rb");
        if (!f) return "<none>";
        char buf[64] = {};
        size_t n = std::fread(buf, 1, sizeof buf - 1, f);
        std::fclose(f);
        return std::string(buf, n);
    };
    EXPECT_EQ(read("ENGKOP.FNT"), "from fonts");
    EXPECT_EQ(read("OTHER.FNT"), "<none>");   // only the five names fall back
    EXPECT_EQ(read("HANKOP.FNT"), "<none>");  // nowhere at all
    std::ofstream("ENGKOP.FNT") << "from cwd";
    EXPECT_EQ(read("ENGKOP.FNT"), "from cwd");  // the current directory wins
    // Writing never goes to the fonts directory.
    FILE* w = dos_fopen("HGRKOP.FNT", "wb");
    ASSERT_NE(w, nullptr);
    std::fclose(w);
    EXPECT_TRUE(fs::exists(dir / "HGRKOP.FNT"));
    EXPECT_FALSE(fs::exists(dir / "fonts" / "HGRKOP.FNT"));
}

TEST_F(Dos, DefaultFontsDirectoryHoldsTheFonts) {
    // Unset, the fonts come from beside the binary or from the source tree.
    EXPECT_FALSE(pc::config().fonts_dir.empty());
    EXPECT_TRUE(fs::exists(fs::path(pc::config().fonts_dir) / "HANKOP.FNT")) << pc::config().fonts_dir;
    FILE* f = dos_fopen("HANKOP.FNT", "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    EXPECT_EQ(std::ftell(f), 12224);
    std::fclose(f);
}

}  // namespace
