#include "paired.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

extern char** environ;

namespace paired {

namespace {

std::map<std::string, std::vector<double>> ratios;  // every pair of every repetition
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
std::vector<std::string> child_env() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("XDG_STATE_HOME=", 0) != 0) env.push_back(*e);
    env.push_back("XDG_STATE_HOME=" + folder());
    return env;
}

// Spawns argv with stdout to out_fd (-1: /dev/null); the child's pid, or -1.
pid_t spawn(const std::vector<std::string>& argv, int out_fd, const std::string& cwd) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> env = child_env();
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

}  // namespace

Side call(std::function<void()> run, std::function<void()> prep) {
    if (prep)
        return [run, prep] {
            prep();
            double t0 = cpu_seconds();
            run();
            return cpu_seconds() - t0;
        };
    return [run, batch = size_t(0)]() mutable {
        auto timed = [&run](size_t n) {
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

Side process(Process p) {
    return [p] {
        int fd = -1;
        if (!p.out.empty() && (fd = open(p.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) < 0)
            return -1.0;
        pid_t pid = spawn(p.argv, fd, p.cwd);
        if (fd >= 0) close(fd);
        rusage use;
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

void compare(benchmark::State& state, const std::string& name, const Side& a, const Side& b, int pairs) {
    for (auto _ : state) {
        if (a() < 0 || b() < 0) {
            state.SkipWithError("a side failed");
            return;
        }
        std::vector<double> r, ta, tb;
        for (int i = 0; i < pairs; i++) {
            double x = a(), y = b();
            if (x < 0 || y < 0 || y == 0) {
                state.SkipWithError("a side failed");
                return;
            }
            r.push_back(x / y);
            ta.push_back(x);
            tb.push_back(y);
        }
        std::vector<double>& all = ratios[name];
        all.insert(all.end(), r.begin(), r.end());
        state.counters["A_ms"] = median(ta) * 1e3;
        state.counters["B_ms"] = median(tb) * 1e3;
        state.counters["ratio"] = median(r);
    }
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

// Two decimals, or three significant digits where that is more: 0.0712,
// 1.02, 13.35 (two decimals alone turn 0.074 into 0.07 and 0.075 into 0.08).
void print(const char* kind, const std::string& name, double v) {
    int digits = v > 0 ? std::max(2, 2 - int(std::floor(std::log10(v)))) : 2;
    std::printf("%s %s %.*f\n", kind, name.c_str(), digits, v);
}

}  // namespace

void report() {
    for (const auto& [name, r] : ratios) print("ratio", name, median(r));
    for (const auto& [name, v] : values) print("value", name, v);
    std::fflush(stdout);
}

}  // namespace paired
