// Whole editor commands on large sets of small and big glyphs: building a
// set (the work of Alt+N after its dialog), saving and loading it (Alt+S
// and Alt+L after theirs), turning pages, allocating among holes, and the
// editor's start-up and resident size as whole headless processes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editor_steps.h"
#include "library_start.h"
#include "machine.h"
#include "main.h"
#include "screen.h"

extern char** environ;

namespace {


// Each benchmark starts from the main screen with no set.
void startlib() { editor_start(); }

void dropset() { editor_drop(); }

std::string tempname(const char* what) {
    return "/tmp/glyphed-bench-" + std::to_string(getpid()) + "-" + what;
}

// Alt+N: the previous set is freed outside the timing.
void AltN(benchmark::State& state, int16_t x, int16_t y, int16_t n) {
    startlib();
    for (auto _ : state) {
        state.PauseTiming();
        dropset();
        state.ResumeTiming();
        if (!newset(x, y, n)) state.SkipWithError("out of memory");
    }
    dropset();
}
BENCHMARK_CAPTURE(AltN, 16x16_30000, 16, 16, 30000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AltN, 64x64_32767, 64, 64, 32767)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AltN, 300x300_3000, 300, 300, 3000)->Unit(benchmark::kMillisecond);

// A blank set of n glyphs of x by y and a file name for it, both gone at
// the end of the benchmark.
struct SetAndFile {
    std::string name;
    SetAndFile(int16_t x, int16_t y, int16_t n, const char* what) : name(tempname(what)) {
        startlib();
        newset(x, y, n);
    }
    ~SetAndFile() {
        remove(name.c_str());
        dropset();
    }
};

void AltS(benchmark::State& state, int16_t x, int16_t y, int16_t n) {
    SetAndFile set(x, y, n, "s.gly");
    for (auto _ : state)
        if (!saveset(set.name.c_str())) state.SkipWithError("save failed");
}
BENCHMARK_CAPTURE(AltS, 16x16_30000, 16, 16, 30000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AltS, 64x64_32767, 64, 64, 32767)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AltS, 300x300_3000, 300, 300, 3000)->Unit(benchmark::kMillisecond);

void AltL(benchmark::State& state, int16_t x, int16_t y, int16_t n) {
    SetAndFile set(x, y, n, "l.gly");
    saveset(set.name.c_str());
    for (auto _ : state)
        if (loadshown(set.name.c_str()) != LOAD_OK) state.SkipWithError("load failed");
}
BENCHMARK_CAPTURE(AltL, 16x16_30000, 16, 16, 30000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AltL, 64x64_32767, 64, 64, 32767)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AltL, 300x300_3000, 300, 300, 3000)->Unit(benchmark::kMillisecond);

// One page turn with Right from the last glyph of a page: the first page's
// (to page 1) against the one before the last (to the last page), in a set
// of 32767. The pair's ratio is what a page turn at the end costs more.
void PageTurn(benchmark::State& state, int16_t x, int16_t y, bool last) {
    constexpr int16_t n = 32767;
    startlib();
    if (!newset(x, y, n)) state.SkipWithError("out of memory");
    int16_t per = columns() * rows();
    int16_t from = last ? int16_t((n - 1) / per * per) : per;
    for (auto _ : state) {
        state.PauseTiming();
        setcursor(from);
        imagelist();
        imagewindow(0);
        state.ResumeTiming();
        imagewindow(4);
        status();
    }
    dropset();
}
BENCHMARK_CAPTURE(PageTurn, page_turn_last_vs_first_300x300_num, 300, 300, true)
    ->Name("page_turn_last_vs_first_300x300/num")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PageTurn, page_turn_last_vs_first_300x300_den, 300, 300, false)
    ->Name("page_turn_last_vs_first_300x300/den")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PageTurn, page_turn_last_vs_first_16x16_num, 16, 16, true)
    ->Name("page_turn_last_vs_first_16x16/num")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PageTurn, page_turn_last_vs_first_16x16_den, 16, 16, false)
    ->Name("page_turn_last_vs_first_16x16/den")
    ->Unit(benchmark::kMicrosecond);

// Right from glyph 1 to the last glyph of a set of 64 x 64 glyphs, per
// glyph: a set four times as large costs the same per glyph when paging is
// linear.
void PageThrough(benchmark::State& state, int16_t n) {
    startlib();
    if (!newset(64, 64, n)) state.SkipWithError("out of memory");
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        setcursor(1);
        imagelist();
        for (int32_t i = 1; i < n; i++) imagewindow(4);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count() / n);  // per glyph, to compare like with like
    }
    dropset();
}
BENCHMARK_CAPTURE(PageThrough, page_through_per_glyph_32767_vs_8192_num, 32767)
    ->Name("page_through_per_glyph_32767_vs_8192/num")
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PageThrough, page_through_per_glyph_32767_vs_8192_den, 8192)
    ->Name("page_through_per_glyph_32767_vs_8192/den")
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMicrosecond);

// Building 3000 glyphs of 300 x 300 where 32000 glyphs of 16 x 16 left
// every other one's two blocks free (16000 holes), against the same build
// in an empty heap. The old sets are put aside and freed outside the timing.
void AllocAmongHoles(benchmark::State& state, bool holes) {
    startlib();
    for (auto _ : state) {
        state.PauseTiming();
        dropset();
        if (holes) {
            newset(16, 16, 32000);
            for (pnum = 1; pnum <= 16000; pnum++) erasenode();  // every other glyph
            total = 16000;
        }
        SET kept;
        setaside(&kept);
        fontx = fonty = 300;
        total = 3000;
        state.ResumeTiming();
        if (!makeallnode()) state.SkipWithError("out of memory");
        state.PauseTiming();
        discard(&kept);
        dropset();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(AllocAmongHoles, build_after_holes_vs_fresh_num, true)
    ->Name("build_after_holes_vs_fresh/num")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AllocAmongHoles, build_after_holes_vs_fresh_den, false)
    ->Name("build_after_holes_vs_fresh/den")
    ->Unit(benchmark::kMillisecond);

// The far heap alone: one 300 x 300 glyph block taken and given back.
void OneBlockAmongHoles(benchmark::State& state, bool holes) {
    startlib();
    std::vector<void*> kept;
    if (holes) {
        for (int i = 0; i < 32000; i++) kept.push_back(farmalloc(56));
        for (int i = 0; i < 32000; i += 2) farfree(kept[size_t(i)]), kept[size_t(i)] = nullptr;
    }
    for (auto _ : state) {
        void* p = farmalloc(11708);
        benchmark::DoNotOptimize(p);
        farfree(p);
    }
    for (void* p : kept) farfree(p);
}
BENCHMARK_CAPTURE(OneBlockAmongHoles, farmalloc_after_holes_vs_fresh_num, true)
    ->Name("farmalloc_after_holes_vs_fresh/num");
BENCHMARK_CAPTURE(OneBlockAmongHoles, farmalloc_after_holes_vs_fresh_den, false)
    ->Name("farmalloc_after_holes_vs_fresh/den");

// ---- Whole processes ------------------------------------------------------------------

// The editor binary beside this one, run headless on a script that leaves
// at once; with peak, through this binary's --peak-kib. The peak resident
// size in KiB with peak, 0 without; -1 when it did not run.
long run_editor(const char* heap, bool peak) {
    static const std::string script = [] {
        std::string s = tempname("exit.txt");
        std::ofstream(s) << "key Alt+n\nkey Esc\nkey Alt+x\n";
        // A state folder of its own: no set the user's runs kept is offered.
        std::string state = tempname("state");
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        return s;
    }();
    char self[4096];
    ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) return -1;
    self[len] = 0;
    std::string exe = std::string(self).substr(0, std::string(self).rfind('/') + 1) + "glyphed";
    std::string heaparg = std::string("--heap=") + heap;
    std::vector<const char*> argv = {exe.c_str(),    "--headless",    "--script",
                                     script.c_str(), heaparg.c_str(), nullptr};
    if (peak) argv.insert(argv.begin(), {self, "--peak-kib"});
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    std::string text;
    char buf[64];
    for (ssize_t n; rc == 0 && (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    close(out[0]);
    int status;
    if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return peak ? (WEXITSTATUS(status) == 0 ? std::atol(text.c_str()) : -1) : 0;
}

void StartUp(benchmark::State& state, const char* heap) {
    for (auto _ : state)
        if (run_editor(heap, false) < 0) state.SkipWithError("glyphed did not run");
}
BENCHMARK_CAPTURE(StartUp, startup_heap_1G_vs_8M_num, "1073741824")
    ->Name("startup_heap_1G_vs_8M/num")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartUp, startup_heap_1G_vs_8M_den, "8388608")
    ->Name("startup_heap_1G_vs_8M/den")
    ->Unit(benchmark::kMillisecond);

// Reported as a value line: the peak resident size of a session with
// --heap 1G that makes no set.
void Resident(benchmark::State& state) {
    long kib = 0;
    for (auto _ : state) kib = run_editor("1073741824", true);
    if (kib < 0) state.SkipWithError("glyphed did not run");
    state.counters["value_rss_MB_heap_1G_empty_set"] = double(kib) / 1024;
}
BENCHMARK(Resident)->Iterations(1)->Unit(benchmark::kMillisecond);

// Alt+S and Alt+L of 32767 glyphs of 300 x 300 (385 MB), each beside a
// plain loop of write() or read() calls moving the same bytes between the
// same folder and one contiguous buffer (a save's reference syncs the file
// and the folder as Alt+S does). The folder is in memory where the machine
// has one, so that the disk's own hiccups do not swamp the ratio.
constexpr int16_t kBig = 32767;
constexpr size_t kChunk = 1 << 20;

std::string bigname(const char* what) {
    std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return dir + "/glyphed-bench-" + std::to_string(getpid()) + what;
}

// Moves size bytes between fd and buf with one call a chunk.
template <typename Io, typename Buf>
void chunked(Io io, int fd, Buf buf, size_t size) {
    for (size_t at = 0; at < size;) {
        ssize_t n = io(fd, buf + at, std::min(kChunk, size - at));
        if (n <= 0) break;
        at += size_t(n);
    }
}

struct BigFile {
    std::string name = bigname(".gly"), plain = bigname(".plain");
    ~BigFile() {
        remove(name.c_str());
        remove(plain.c_str());
    }
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
};

// The big set in memory, saved once, and its bytes in host memory.
BigFile& bigfile() {
    static BigFile big;
    if (big.size == 0) {
        startlib();
        newset(300, 300, kBig);
        saveset(big.name.c_str());
        big.size = size_t(kBig) * blocksize(300, 300);
        big.bytes.reset(new char[big.size]);
        int fd = open(big.name.c_str(), O_RDONLY);
        chunked(read, fd, big.bytes.get(), big.size);
        close(fd);
    }
    return big;
}

void withbigset(benchmark::State& state) {
    if (total != kBig || fontx != 300) {
        startlib();
        if (!newset(300, 300, kBig)) state.SkipWithError("out of memory");
    }
}

void AltS_300x300_ours(benchmark::State& state) {
    BigFile& big = bigfile();
    withbigset(state);
    for (auto _ : state)
        if (!saveset(big.name.c_str())) state.SkipWithError("save failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(big.size));
}
BENCHMARK(AltS_300x300_ours)->Name("AltS_300x300/ours")->Unit(benchmark::kMillisecond);

// A plain write of the bytes with the syncs a safe save makes.
void synced_write(const std::string& name, const char* bytes, size_t size) {
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    chunked(write, fd, bytes, size);
    fsync(fd);
    close(fd);
    int dir = open(name.substr(0, name.rfind('/')).c_str(), O_RDONLY | O_DIRECTORY);
    fsync(dir);
    close(dir);
}

void AltS_300x300_ref(benchmark::State& state) {
    BigFile& big = bigfile();
    for (auto _ : state) synced_write(big.plain, big.bytes.get(), big.size);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(big.size));
}
BENCHMARK(AltS_300x300_ref)->Name("AltS_300x300/ref")->Unit(benchmark::kMillisecond);

// Alt+S of a font-sized set (11172 glyphs of 16 x 16, 400 KB) to a folder
// on the disk, where the syncs cost what they cost, beside the same bytes
// written plainly with the same syncs.
struct DiskFile {
    std::string dir = "/var/tmp/glyphed-bench-" + std::to_string(getpid());
    std::string name = dir + "/set.gly", plain = dir + "/plain.gly";
    DiskFile() { mkdir(dir.c_str(), 0700); }
    ~DiskFile() {
        remove(name.c_str());
        remove(plain.c_str());
        rmdir(dir.c_str());
    }
};

DiskFile& diskfile() {
    static DiskFile disk;
    return disk;
}

void AltS_disk_ours(benchmark::State& state) {
    DiskFile& disk = diskfile();
    startlib();
    if (!newset(16, 16, 11172)) state.SkipWithError("out of memory");
    for (auto _ : state)
        if (!saveset(disk.name.c_str())) state.SkipWithError("save failed");
}
BENCHMARK(AltS_disk_ours)->Name("AltS_disk/ours")->Unit(benchmark::kMillisecond);

void AltS_disk_ref(benchmark::State& state) {
    DiskFile& disk = diskfile();
    std::string bytes(size_t(11172) * blocksize(16, 16), '\0');
    for (auto _ : state) synced_write(disk.plain, bytes.data(), bytes.size());
}
BENCHMARK(AltS_disk_ref)->Name("AltS_disk/ref")->Unit(benchmark::kMillisecond);

// The set before is freed outside the timing: Alt+L is the reading and
// checking and building.
void AltL_300x300_ours(benchmark::State& state) {
    BigFile& big = bigfile();
    for (auto _ : state) {
        state.PauseTiming();
        startlib();
        state.ResumeTiming();
        if (loadset(big.name.c_str()) != LOAD_OK) state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(big.size));
}
BENCHMARK(AltL_300x300_ours)->Name("AltL_300x300/ours")->Unit(benchmark::kMillisecond);

void AltL_300x300_ref(benchmark::State& state) {
    BigFile& big = bigfile();
    for (auto _ : state) {
        int fd = open(big.name.c_str(), O_RDONLY);
        chunked(read, fd, big.bytes.get(), big.size);
        close(fd);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(big.size));
}
BENCHMARK(AltL_300x300_ref)->Name("AltL_300x300/ref")->Unit(benchmark::kMillisecond);

}  // namespace
