// Whole editor commands on large sets of small and big glyphs: building a
// set (the work of Alt+N after its dialog), saving and loading it (Alt+S
// and Alt+L after theirs), turning pages, allocating among holes, and the
// editor's start-up and resident size as whole headless processes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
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
#include "commands.h"
#include "main_file.h"
#include "main_list.h"
#include "main_ring.h"
#include "main_undo.h"
#include "screen.h"
#include "paired.h"

namespace {


// Each benchmark starts from the main screen with no set.
void startlib() { editor_start(); }

void dropset() { editor_drop(); }

std::string tempname(const char* what) { return paired::path(what); }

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

// One page turn with Right from the last glyph of a page: the one before
// the last (to the last page) over an early one's (to the page after glyph
// 10000), in a set of 32767: what a page turn at the end costs more. Both
// land on five-digit numbers, so that the status panel draws alike.
void PageTurn(benchmark::State& state, const char* name, int16_t x, int16_t y) {
    constexpr int16_t n = 32767;
    startlib();
    if (!newset(x, y, n)) return state.SkipWithError("out of memory");
    int16_t per = columns() * rows();
    auto turn = [](int16_t from) {
        return paired::call(
            [] {
                imagewindow(4);
                status();
            },
            [from] {
                // The turn once untimed first, so that both sides meet the
                // blocks they draw in the cache alike: what differs is only
                // where in the ring the turn is.
                for (int warm = 0; warm < 2; warm++) {
                    setcursor(from);
                    imagelist();
                    imagewindow(0);
                    if (!warm) imagewindow(4);
                }
            });
    };
    paired::compare(state, name, turn(int16_t((n - 1) / per * per)), turn(int16_t((10000 / per + 1) * per)), 15);
    dropset();
}
BENCHMARK_CAPTURE(PageTurn, 300x300, "page_turn_last_vs_early_300x300", 300, 300)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PageTurn, 16x16, "page_turn_last_vs_early_16x16", 16, 16)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Right from glyph 1 to the last glyph of a set of 64 x 64 glyphs, per
// glyph: a set four times as large costs the same per glyph when paging is
// linear. Each turn builds its set first, untimed.
void page_through_per_glyph_32767_vs_8192(benchmark::State& state) {
    auto through = [](int16_t n) {
        return paired::call(
            [n] {
                setcursor(1);
                imagelist();
                for (int32_t i = 1; i < n; i++) imagewindow(4);
            },
            [n] {
                startlib();
                newset(64, 64, n);
            });
    };
    paired::Side big = through(32767), small = through(8192);
    paired::compare(state, "page_through_per_glyph_32767_vs_8192", [big] { return big() / 32767; },
                    [small] { return small() / 8192; }, 4);
    dropset();
}
PAIRED_N(page_through_per_glyph_32767_vs_8192, 5);

// Building 3000 glyphs of 300 x 300 where 32000 glyphs of 16 x 16 left
// every other one's two blocks free (16000 holes), over the same build
// in an empty heap. The old sets are put aside and freed outside the timing.
SET kept;
bool built = false;

paired::Side build_big(bool holes) {
    return paired::call([] { makeallnode(); },
                        [holes] {
                            if (built) discard(&kept);
                            startlib();
                            if (holes) {
                                newset(16, 16, 32000);
                                for (pnum = 1; pnum <= 16000; pnum++) erasenode();  // every other glyph
                                total = 16000;
                            }
                            setaside(&kept);
                            built = true;
                            fontx = fonty = 300;
                            total = 3000;
                        });
}
void build_after_holes_vs_fresh(benchmark::State& state) {
    paired::compare(state, "build_after_holes_vs_fresh", build_big(true), build_big(false), 5);
    if (built) discard(&kept);
    built = false;
    startlib();
}
PAIRED_N(build_after_holes_vs_fresh, 5);

// The far heap alone: a 300 x 300 glyph block taken and given back, among
// 16000 holes over in an empty heap (made and taken away between turns).
void farmalloc_after_holes_vs_fresh(benchmark::State& state) {
    startlib();
    static std::vector<void*> kept;
    auto among = [](bool holes) {
        return paired::call(
            [] {
                for (int i = 0; i < 10000; i++) {
                    void* p = farmalloc(11708);
                    benchmark::DoNotOptimize(p);
                    farfree(p);
                }
            },
            [holes] {
                for (void* p : kept) farfree(p);
                kept.clear();
                if (!holes) return;
                for (int i = 0; i < 32000; i++) kept.push_back(farmalloc(56));
                for (int i = 0; i < 32000; i += 2) farfree(kept[size_t(i)]), kept[size_t(i)] = nullptr;
            });
    };
    paired::compare(state, "farmalloc_after_holes_vs_fresh", among(true), among(false), 5);
    for (void* p : kept) farfree(p);
    kept.clear();
}
PAIRED_SHORT(farmalloc_after_holes_vs_fresh);

// ---- Whole processes ------------------------------------------------------------------

// A key script in the benchmarks' folder.
std::string script(const char* name, const char* text) {
    std::string path = paired::path(name);
    std::ofstream(path) << text;
    return path;
}

// The editor run headless on a script that makes no set and leaves.
paired::Process editor(const char* heap) {
    static const std::string leave = script("exit.txt", "key Alt+n\nkey Esc\nkey Alt+x\n");
    return {{paired::sibling("glyphed"), "--headless", "--script", leave, std::string("--heap=") + heap}, "", ""};
}

void startup_heap_1G_vs_8M(benchmark::State& state) {
    paired::compare(state, "startup_heap_1G_vs_8M", paired::process(editor("1073741824")),
                    paired::process(editor("8388608")), 2);
}
PAIRED_SHORT(startup_heap_1G_vs_8M);

// The editor's starts against a program that only starts and exits (C++,
// so with the same C and C++ libraries).
paired::Process bare() { return {{paired::sibling("glyphed_bench_bare")}, "", ""}; }

void version_vs_bare_start(benchmark::State& state) {
    paired::compare(state, "version_vs_bare_start",
                    paired::process({{paired::sibling("glyphed"), "--version"}, "", ""}), paired::process(bare()),
                    2);
}
PAIRED_SHORT(version_vs_bare_start);

void headless_start_vs_bare_start(benchmark::State& state) {
    static const std::string quit = script("quit.txt", "key Alt+x\n");
    paired::compare(state, "headless_start_vs_bare_start",
                    paired::process({{paired::sibling("glyphed"), "--headless", "--script", quit}, "", ""}),
                    paired::process(bare()), 2);
}
PAIRED_SHORT(headless_start_vs_bare_start);

// The peak resident size of a session with --heap 1G that makes no set.
void Resident(benchmark::State& state) {
    long kib = 0;
    for (auto _ : state) kib = paired::peak_kib(editor("1073741824"));
    if (kib < 0) return state.SkipWithError("glyphed did not run");
    paired::value("rss_MB_heap_1G_empty_set", double(kib) / 1024);
}
PAIRED(Resident);

// Alt+S and Alt+L of 32767 glyphs of 300 x 300 (385 MB), each over a
// plain loop of write() or read() calls moving the same bytes between the
// same folder and one contiguous buffer (a save's reference renames and
// syncs as Alt+S does).
constexpr int16_t kBig = 32767;
constexpr size_t kChunk = 1 << 20;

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
    std::string name = paired::path("big.gly"), plain = paired::path("big.plain");
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
};

// The big set, saved once, and its bytes in host memory.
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

// The plainest safe save of the bytes, with the same steps on the disk as
// Alt+S: a new file written and synced, renamed over the old one, the
// folder synced. (Without the rename the disk's share, which grows with
// the disk's other work, was a different part of each side.)
void synced_write(const std::string& name, const char* bytes, size_t size) {
    std::string fresh = name + ".new";
    int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    chunked(write, fd, bytes, size);
    fsync(fd);
    close(fd);
    rename(fresh.c_str(), name.c_str());
    int dir = open(name.substr(0, name.rfind('/')).c_str(), O_RDONLY | O_DIRECTORY);
    fsync(dir);
    close(dir);
}

// The big set in the editor, built again whenever another benchmark reset
// the machine it was built on.
bool withbigset() {
    if (editor_machine_up() && head != nullptr && total == kBig && fontx == 300 && fonty == 300) return true;
    startlib();
    return newset(300, 300, kBig);
}

paired::Side read_into(char* buf) {
    return paired::call([buf] {
        BigFile& big = bigfile();
        char* to = buf ? buf : static_cast<char*>(std::malloc(big.size));
        int fd = open(big.name.c_str(), O_RDONLY);
        chunked(read, fd, to, big.size);
        close(fd);
        if (!buf) std::free(to);
    });
}

// ratio: Alt+S over writing the bytes from one buffer.
void AltS_300x300_vs_write(benchmark::State& state) {
    BigFile& big = bigfile();
    if (!withbigset()) return state.SkipWithError("out of memory");
    paired::compare(state, "AltS_300x300_vs_write", paired::call([&big] { saveset(big.name.c_str()); }),
                    paired::call([&big] { synced_write(big.plain, big.bytes.get(), big.size); }), 3);
    remove(big.plain.c_str());
}
PAIRED_N(AltS_300x300_vs_write, 3);

// ratio: Alt+S of a font-sized set (11172 glyphs of 16 x 16, 400 KB) to a
// folder on the disk, where the syncs cost what they cost, over the same
// bytes written plainly with the same syncs.
void AltS_disk_vs_write(benchmark::State& state) {
    static const std::string name = paired::disk_path("set.gly"), plain = paired::disk_path("plain.gly");
    startlib();
    if (!newset(16, 16, 11172)) return state.SkipWithError("out of memory");
    static std::string bytes(size_t(11172) * blocksize(16, 16), '\0');
    paired::compare(state, "AltS_disk_vs_write", paired::call([] { saveset(name.c_str()); }),
                    paired::call([] { synced_write(plain, bytes.data(), bytes.size()); }), 9);
    dropset();
}
PAIRED_N(AltS_disk_vs_write, 5);

// Alt+L is the reading and checking and building; the set before is freed
// outside the timing.
paired::Side altl_big() {
    return paired::call([] { loadset(bigfile().name.c_str()); }, [] { startlib(); });
}

// ratio: Alt+L over reading the file into a buffer already in use, and into
// fresh memory (which the load has to take from the system as well).
void AltL_300x300_vs_read(benchmark::State& state) {
    paired::compare(state, "AltL_300x300_vs_read", altl_big(), read_into(bigfile().bytes.get()), 5);
}
PAIRED_N(AltL_300x300_vs_read, 4);

void AltL_300x300_vs_fresh_read(benchmark::State& state) {
    paired::compare(state, "AltL_300x300_vs_fresh_read", altl_big(), read_into(nullptr), 5);
}
PAIRED_N(AltL_300x300_vs_fresh_read, 4);

// The peak resident size of a headless session whose Alt+L loads the big
// set, over the set's bytes.
void AltL_300x300_peak_vs_set(benchmark::State& state) {
    BigFile& big = bigfile();
    static const std::string load = script("load.txt", "key Alt+l\ntype big.gly\nkey Enter\nkey Alt+x\n");
    paired::Process p = {
        {paired::sibling("glyphed"), "--headless", "--heap=1073741824", "--script", load}, "", paired::folder()};
    for (auto _ : state) {
        long kib = paired::peak_kib(p);
        if (kib < 0) return state.SkipWithError("glyphed did not run");
        paired::value("AltL_300x300_peak_vs_set", double(kib) * 1024 / double(big.size));
    }
}
PAIRED(AltL_300x300_peak_vs_set);

}  // namespace
