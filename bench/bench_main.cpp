// Runs every benchmark, then prints one line per comparison:
//   ratio NAME VALUE   (the reference's time divided by ours)
// A comparison is a pair of benchmarks named "NAME/ours" and "NAME/ref";
// with repetitions, each side's fastest run counts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Times {
    double ours = 0, ref = 0;
};

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            std::string name = r.benchmark_name();
            size_t slash = name.rfind('/');
            if (slash == std::string::npos) continue;
            std::string base = name.substr(0, slash), side = name.substr(slash + 1);
            double t = r.GetAdjustedRealTime();
            // Of repeated runs the fastest is the least disturbed by the rest
            // of the machine.
            double& slot = side == "ours" ? times_[base].ours : times_[base].ref;
            if (side == "ours" || side == "ref") slot = slot > 0 && slot < t ? slot : t;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, t] : times_)
            if (t.ours > 0 && t.ref > 0) std::printf("ratio %s %.2f\n", name.c_str(), t.ref / t.ours);
        std::fflush(stdout);
    }

  private:
    std::map<std::string, Times> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
