// Runs every benchmark, then prints one line per comparison:
//   ratio NAME VALUE   (the reference's time divided by ours)
// A comparison is a pair of benchmarks named "NAME/ours" and "NAME/ref";
// with repetitions, each side's fastest run counts. A pair "NAME/num" and
// "NAME/den" compares a cost with its baseline: VALUE is num's time divided
// by den's. A counter named "value_NAME" is a measured number of its own:
//   value NAME VALUE
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Times {
    double ours = 0, ref = 0, num = 0, den = 0;
};

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            for (const auto& [counter, c] : r.counters)
                if (counter.rfind("value_", 0) == 0) values_[counter.substr(6)] = c.value;
            std::string name = r.benchmark_name();
            // suffixes the library adds for fixed iterations and manual timing
            for (const char* tail : {"/manual_time", "/iterations:"}) {
                size_t at = name.rfind(tail);
                if (at != std::string::npos && at > 0) name.resize(at);
            }
            size_t slash = name.rfind('/');
            if (slash == std::string::npos) continue;
            std::string base = name.substr(0, slash), side = name.substr(slash + 1);
            double t = r.GetAdjustedRealTime();
            // Of repeated runs the fastest is the least disturbed by the rest
            // of the machine.
            Times& ts = times_[base];
            double* slot = side == "ours"  ? &ts.ours
                           : side == "ref" ? &ts.ref
                           : side == "num" ? &ts.num
                           : side == "den" ? &ts.den
                                           : nullptr;
            if (slot) *slot = *slot > 0 && *slot < t ? *slot : t;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, t] : times_)
            if (t.ours > 0 && t.ref > 0)
                std::printf("ratio %s %.2f\n", name.c_str(), t.ref / t.ours);
            else if (t.num > 0 && t.den > 0)
                std::printf("ratio %s %.2f\n", name.c_str(), t.num / t.den);
        for (const auto& [name, v] : values_) std::printf("value %s %.1f\n", name.c_str(), v);
        std::fflush(stdout);
    }

  private:
    std::map<std::string, Times> times_;
    std::map<std::string, double> values_;
};

}  // namespace

// glyphed_bench --peak-kib PROGRAM ARGS...: runs the program and prints
// its peak resident size in KiB. A benchmark runs itself this way so that
// the count starts from a small process: a child spawned straight from a
// benchmark holding a large set would be charged with its pages too.
int peak_kib(char** argv) {
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return 1;
    int status;
    rusage use;
    if (wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status)) return 1;
    std::printf("%ld\n", use.ru_maxrss);
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--peak-kib") return peak_kib(argv + 2);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
