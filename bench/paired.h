// Comparisons by pairs: the two sides run by turns (A B A B ...) and the
// figure is the median of the pairs' ratios, so a machine whose speed
// drifts under other work moves both halves of a pair alike and one
// disturbed pair cannot move the median. Each side is timed in processor
// time (this process's, all its threads, or a child process's user + system), which other
// processes' load does not stretch as it stretches wall time, on a
// processor found quiet: one whose core no other work shares at the time
// (paired.cpp says why and how).
//
// A comparison is one benchmark that prints, at the end of the run,
//   ratio NAME VALUE   (VALUE: the median of A's time over B's)
// and a measured number of its own
//   value NAME VALUE
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace paired {

// One side: seconds of processor time a turn takes, per call; negative
// when it failed.
using Side = std::function<double()>;

// A call in this process, timed by this process's processor clock. Short
// calls are repeated in a batch of at least 0.2 ms and the time is
// per call; prep, when given, runs untimed before each timed call (which
// then goes alone).
Side call(std::function<void()> run, std::function<void()> prep = {});

// A whole process, from its start to its end: argv[0] is a path or a name
// found on PATH. Its standard output goes to `out` (empty: nowhere), its
// standard error nowhere; it runs in `cwd` (empty: ours), with
// XDG_STATE_HOME in `state` (empty: the benchmark's own folder).
struct Process {
    std::vector<std::string> argv;
    std::string out, cwd;
};
Side process(Process p, std::string state = "");
// The process run once: its peak resident size in KiB, -1 when it failed.
long peak_kib(const Process& p);

// Runs a and b by turns, one warm-up turn each first, and records a/b of
// `pairs` pairs for `ratio name`: the median of all the pairs of all the
// repetitions the benchmark had (of 20 or more, of the less disturbed
// half). Each side's median time is shown. GLYPHED_BENCH_PAIRS names a file
// that every pair's two times are added to at the end, for a closer look.
void compare(benchmark::State& state, const std::string& name, const Side& a, const Side& b, int pairs = 7);
// A number of its own, printed as `value name v`.
void value(const std::string& name, double v);

// The benchmark's own folder, in memory where the machine has one (so the
// disk's hiccups stay out of the figures) and removed with everything in it
// when the run ends, however it ends; path() is a file in it.
const std::string& folder();
std::string path(const std::string& name);
// A file in the run's folder on the disk, for what must meet a disk.
std::string disk_path(const std::string& name);
// The glyphed binary and the yardsticks built beside this one.
std::string sibling(const std::string& name);

// Starts the watch that keeps the sides on quiet processors; called once
// before any benchmark runs, while this process is small.
void start();
// Prints the ratio and value lines; called once after every benchmark ran.
void report();

}  // namespace paired

// A comparison run n times, whatever --benchmark_repetitions says, its
// runs scattered over the whole run among the others (make bench shuffles
// them), so that its pairs meet the machine in all the states it passes
// through and a spell of other work meets only some of them.
#define PAIRED_N(fn, n) BENCHMARK(fn)->Iterations(1)->Repetitions(n)->Unit(benchmark::kMillisecond)
// One run: for a comparison whose set-up costs seconds.
#define PAIRED(fn) PAIRED_N(fn, 1)
// A short one (well under a second a run).
#define PAIRED_SHORT(fn) PAIRED_N(fn, 15)
