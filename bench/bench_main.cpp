// Runs every benchmark, then prints the comparisons' lines (paired.h):
//   ratio NAME VALUE
//   value NAME VALUE
// The benchmarks run in a child; this process only makes their folder
// and removes it when the child has ended, however it ended, so a run
// leaves nothing in the temporary folder or in shared memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/personality.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "paired.h"

extern char** environ;

namespace {

// glyphed_bench --peak-kib PROGRAM ARGS...: runs the program and prints
// its peak resident size in KiB. A benchmark runs itself this way so that
// the count starts from a small process: a child spawned straight from a
// benchmark holding a large set would be charged with its pages too.
int peak_kib(char** argv) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    int status;
    rusage use;
    if (rc != 0 || wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status)) return 1;
    std::printf("%ld\n", use.ru_maxrss);
    return 0;
}

pid_t child;
void pass_on(int sig) { kill(child, sig); }

// The benchmarks' folders (in memory where the machine has it, and on the
// disk), made here and gone when the child is.
int supervise(char** argv) {
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    std::string dir = base + "/glyphed-bench-XXXXXX", disk = "/var/tmp/glyphed-bench-XXXXXX";
    if (!mkdtemp(dir.data()) || !mkdtemp(disk.data())) {
        std::perror("glyphed_bench: cannot make its folder");
        return 1;
    }
    setenv("GLYPHED_BENCH_DIR", dir.c_str(), 1);
    setenv("GLYPHED_BENCH_DISK", disk.c_str(), 1);
    std::fflush(nullptr);
    child = fork();
    if (child == 0) {
        // One address layout in every run: where the stack and the heap
        // fall moves calls of a few nanoseconds by a third from run to run.
        int was = personality(0xffffffff);
        if (was != -1 && !(was & ADDR_NO_RANDOMIZE) && personality(unsigned(was) | ADDR_NO_RANDOMIZE) != -1)
            execv("/proc/self/exe", argv);
        return -1;  // as it is, in this process
    }
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, pass_on);
    int status = 0;
    while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::remove_all(disk, ec);
    if (child < 0) return 1;
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "glyphed_bench: the benchmarks ended on signal %d\n", WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--peak-kib") return peak_kib(argv + 2);
    if (!std::getenv("GLYPHED_BENCH_DIR"))
        if (int code = supervise(argv); code >= 0) return code;
    benchmark::Initialize(&argc, argv);
    paired::start();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    paired::report();
    return 0;
}
