#include "paired.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>

extern char** environ;

namespace paired {

namespace {

struct Pair {
    double a, b;
};
std::map<std::string, std::vector<Pair>> pairs;  // every pair of every repetition
std::map<std::string, double> values;

// All its threads: a reader that parses in parts counts all of its work.
double cpu_seconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The child's environment: ours, its state folder in the benchmark's own,
// so that no recovery file of the user's is asked about or left behind.
std::vector<std::string> child_env(const std::string& state) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("XDG_STATE_HOME=", 0) != 0) env.push_back(*e);
    env.push_back("XDG_STATE_HOME=" + (state.empty() ? folder() : state));
    return env;
}

// Spawns argv with stdout to out_fd (-1: /dev/null); the child's pid, or -1.
pid_t spawn(const std::vector<std::string>& argv, int out_fd, const std::string& cwd, const std::string& state = "") {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> env = child_env(state);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (out_fd >= 0)
        posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
    else
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    pid_t pid;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

// Waits for pid: its user + system seconds, or -1 when it did not end by
// itself (any exit code counts: the editor ends with 1).
double reap(pid_t pid, rusage* use) {
    int status;
    if (pid < 0 || wait4(pid, &status, 0, use) != pid || !WIFEXITED(status)) return -1;
    return double(use->ru_utime.tv_sec + use->ru_stime.tv_sec) +
           double(use->ru_utime.tv_usec + use->ru_stime.tv_usec) * 1e-6;
}

// Other work on the host shares some processors' cores at times, and the
// code on such a processor runs up to twice as slow, unevenly: vector
// stores far more than a chain of calls or one long copy, so a ratio of
// two kinds of code moves with it. Which processors are shared changes
// every few hundredths of a second. So each side runs on a processor that
// is quiet: a probe of such stores, a few microseconds, tells one from
// the other. A side starts on a quiet one, and a watch moves a side that
// runs longer whenever its processor turns busy.
double thread_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double probe() {
    alignas(64) static thread_local uint8_t from[4096], to[4 * 4096];
    double best = 1;
    for (int turn = 0; turn < 2; turn++) {  // the first may meet cold caches after a move
        double t0 = thread_seconds();
        for (int k = 0; k < 20; k++) {
            for (int row = 0; row < 64; row++) std::memcpy(to + (row & 3) * 4096 + (row >> 2) * 64, from + row * 64, 64);
            benchmark::ClobberMemory();
        }
        best = std::min(best, thread_seconds() - t0);
    }
    return best;
}

bool pin(pid_t task, int cpu) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return sched_setaffinity(task, sizeof one, &one) == 0;
}

// The processors this process may use, as it started.
const cpu_set_t& allowed() {
    static const cpu_set_t set = [] {
        cpu_set_t s;
        if (sched_getaffinity(0, sizeof s, &s) != 0) CPU_ZERO(&s);
        return s;
    }();
    return set;
}
const std::vector<int>& cpus() {
    static const std::vector<int> list = [] {
        std::vector<int> l;
        for (int c = 0; c < CPU_SETSIZE; c++)
            if (CPU_ISSET(c, &allowed())) l.push_back(c);
        return l;
    }();
    return list;
}

// What this process and its watch (below) share: the probe's best time so
// far, which is what a quiet processor gives; when each processor was last
// found quiet; the process being timed.
struct Shared {
    std::atomic<double> fastest{1};
    std::atomic<double> seen_quiet[CPU_SETSIZE];
    std::atomic<pid_t> watched{0};
};
Shared& shared() {
    static Shared* s = [] {
        void* m = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        return new (m == MAP_FAILED ? ::operator new(sizeof(Shared)) : m) Shared;
    }();
    return *s;
}

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

bool quiet(int cpu, double t) {
    std::atomic<double>& fastest = shared().fastest;
    double f = fastest.load();
    while (t < f && !fastest.compare_exchange_weak(f, t)) {
    }
    if (t > std::min(f, t) * 1.2) return false;
    shared().seen_quiet[cpu] = now();
    return true;
}

// Finds a quiet processor from this thread (which it leaves pinned there):
// `here` when that is quiet, else the first quiet one of a few others,
// those found quiet last first, or the fastest of them. A few only: a
// processor busy with another program makes the probe wait its turn there.
int find_quiet(int here) {
    if (here >= 0 && pin(0, here) && quiet(here, probe())) return here;
    std::vector<int> order = cpus();
    std::stable_sort(order.begin(), order.end(),
                     [](int x, int y) { return shared().seen_quiet[x] > shared().seen_quiet[y]; });
    // after the two found quiet last, two at random
    static uint32_t seed = uint32_t(getpid());
    for (size_t i = 2; i < 4 && i < order.size(); i++)
        std::swap(order[i], order[i + (seed = seed * 1103515245 + 12345) % (order.size() - i)]);
    int best = here, tries = 0;
    double best_t = 1;
    for (int c : order) {
        if (c == here || !pin(0, c)) continue;
        double t = probe();
        if (quiet(c, t)) return c;
        if (t < best_t) best = c, best_t = t;
        if (++tries == 4) break;
    }
    if (best >= 0) pin(0, best);
    return best;
}

// The processor a task last ran on, from /proc.
int cpu_of(pid_t pid, pid_t tid) {
    std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return -1;
    char buf[1024];
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const char* p = std::strrchr(buf, ')');  // the name may hold spaces
    for (int field = 2; p && field < 39; field++) p = std::strchr(p + 1, ' ');
    return p ? std::atoi(p + 1) : -1;
}

std::vector<pid_t> threads_of(pid_t pid) {
    std::vector<pid_t> tids;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
        tids.push_back(pid_t(std::atoi(e.path().filename().c_str())));
    return tids;
}

// The watch: a process of its own (so that its work counts in neither
// side) that looks every 10 ms at the process being timed, a child or
// this one, and moves each of its threads off a processor that turned
// busy. It ends with this process.
void watch(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    while (getppid() == parent) {
        usleep(10000);
        pid_t pid = shared().watched;
        if (pid == 0) continue;
        for (pid_t tid : threads_of(pid)) {
            int here = cpu_of(pid, tid);
            int there = find_quiet(here);
            if (there >= 0 && there != here && shared().watched == pid) pin(tid, there);
        }
        sched_setaffinity(0, sizeof(cpu_set_t), &allowed());
    }
    _exit(0);
}

// The watch on `pid` while it lives.
struct Watched {
    explicit Watched(pid_t pid) { shared().watched = pid; }
    ~Watched() { shared().watched = 0; }
};

// Before a side: this process on a quiet processor.
void settle() {
    if (cpus().size() > 1) find_quiet(sched_getcpu());
}
// Free to go anywhere again.
void release() {
    if (!cpus().empty()) sched_setaffinity(0, sizeof(cpu_set_t), &allowed());
}

}  // namespace

Side call(std::function<void()> run, std::function<void()> prep) {
    if (prep)
        return [run, prep] {
            prep();
            Watched w(getpid());
            double t0 = cpu_seconds();
            run();
            return cpu_seconds() - t0;
        };
    return [run, batch = size_t(0)]() mutable {
        auto timed = [&run](size_t n) {
            Watched w(getpid());
            double t0 = cpu_seconds();
            for (size_t i = 0; i < n; i++) run();
            return cpu_seconds() - t0;
        };
        // The first turn finds a batch that lasts 0.2 ms or more.
        if (batch == 0)
            for (batch = 1; timed(batch) < 2e-4 && batch < (size_t(1) << 30);) batch *= 2;
        return timed(batch) / double(batch);
    };
}

Side process(Process p, std::string state) {
    return [p, state] {
        int fd = -1;
        if (!p.out.empty() && (fd = open(p.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) < 0)
            return -1.0;
        pid_t pid = spawn(p.argv, fd, p.cwd, state);
        if (fd >= 0) close(fd);
        rusage use;
        Watched w(pid);
        return reap(pid, &use);
    };
}

// The peak is counted by a child of a fresh copy of this binary (see main),
// so that this process's own pages, shared with a child until it runs its
// program, do not count.
long peak_kib(const Process& p) {
    std::vector<std::string> argv = {sibling("glyphed_bench"), "--peak-kib"};
    argv.insert(argv.end(), p.argv.begin(), p.argv.end());
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    pid_t pid = spawn(argv, out[1], p.cwd);
    close(out[1]);
    std::string text;
    char buf[64];
    for (ssize_t n; pid >= 0 && (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    close(out[0]);
    rusage use;
    if (reap(pid, &use) < 0 || text.empty()) return -1;
    return std::atol(text.c_str());
}

void compare(benchmark::State& state, const std::string& name, const Side& a, const Side& b, int count) {
    struct Released {
        ~Released() { release(); }
    } released;
    for (auto _ : state) {
        settle();
        if (a() < 0 || b() < 0) {
            state.SkipWithError("a side failed");
            return;
        }
        std::vector<double> r, ta, tb;
        for (int i = 0; i < count; i++) {
            settle();
            double x = a();
            settle();
            double y = b();
            if (x < 0 || y < 0 || y == 0) {
                state.SkipWithError("a side failed");
                return;
            }
            r.push_back(x / y);
            ta.push_back(x);
            tb.push_back(y);
            pairs[name].push_back({x, y});
        }
        state.counters["A_ms"] = median(ta) * 1e3;
        state.counters["B_ms"] = median(tb) * 1e3;
        state.counters["ratio"] = median(r);
    }
}

void start() {
    pid_t self = getpid();
    shared();
    std::fflush(nullptr);
    if (fork() == 0) watch(self);
}

void value(const std::string& name, double v) { values[name] = v; }

const std::string& folder() {
    static const std::string dir = [] {
        const char* d = std::getenv("GLYPHED_BENCH_DIR");
        return std::string(d ? d : "/tmp");
    }();
    return dir;
}

std::string path(const std::string& name) { return folder() + "/" + name; }

std::string disk_path(const std::string& name) {
    const char* d = std::getenv("GLYPHED_BENCH_DISK");
    return std::string(d ? d : "/var/tmp") + "/" + name;
}

std::string sibling(const std::string& name) {
    char self[4096];
    ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) return name;
    std::string s(self, size_t(len));
    return s.substr(0, s.rfind('/') + 1) + name;
}

namespace {

// The median of the pairs' ratios. Other work only ever slows a side, and
// a long side can still meet it: of 20 pairs or more, the half whose sides
// ran slowest against each side's median is left out.
double figure(std::vector<Pair> all) {
    if (all.size() >= 20) {
        std::vector<double> a, b;
        for (const Pair& p : all) a.push_back(p.a), b.push_back(p.b);
        double ma = median(a), mb = median(b);
        auto slowness = [ma, mb](const Pair& p) { return p.a / ma + p.b / mb; };
        std::sort(all.begin(), all.end(), [&](const Pair& x, const Pair& y) { return slowness(x) < slowness(y); });
        all.resize((all.size() + 1) / 2);
    }
    std::vector<double> r;
    for (const Pair& p : all) r.push_back(p.a / p.b);
    return median(r);
}

// Two decimals, or three significant digits where that is more: 0.0712,
// 1.02, 13.35 (two decimals alone turn 0.074 into 0.07 and 0.075 into 0.08).
void print(const char* kind, const std::string& name, double v) {
    int digits = v > 0 ? std::max(2, 2 - int(std::floor(std::log10(v)))) : 2;
    std::printf("%s %s %.*f\n", kind, name.c_str(), digits, v);
}

}  // namespace

void report() {
    if (const char* raw = std::getenv("GLYPHED_BENCH_PAIRS"))
        if (FILE* f = std::fopen(raw, "a")) {
            for (const auto& [name, all] : pairs)
                for (const Pair& p : all) std::fprintf(f, "%s %.9g %.9g\n", name.c_str(), p.a, p.b);
            std::fclose(f);
        }
    for (const auto& [name, all] : pairs) print("ratio", name, figure(all));
    for (const auto& [name, v] : values) print("value", name, v);
    std::fflush(stdout);
}

}  // namespace paired
