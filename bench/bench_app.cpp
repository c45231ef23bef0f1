// Whole editor commands on a large set: building 30000 glyphs of 16 x 16
// (the work of Alt+N after its dialog), saving and loading them (Alt+S and
// Alt+L after theirs), and turning to the last page with a cursor move.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "library_start.h"
#include "machine.h"
#include "main.h"
#include "screen.h"

namespace {

constexpr int16_t kCount = 30000;

// The library comes up once a process (its font registry outlives a
// machine reset); each benchmark starts from the main screen with no set.
void startlib() {
    static bool up = false;
    if (!up) {
        pc::Config cfg;
        cfg.heap_bytes = 448ul << 20;  // room for a set of 32767 glyphs of 300 x 300
        libstart::boot(cfg);
        loadhanfont(1, "HANKOP.FNT", &_hinfo10x4x4);
        loadengfont(1, "ENGKOP.FNT");
        up = true;
    }
    if (head != nullptr) eraseallnode();
    head = refer = nullptr;
    fontx = fonty = total = 0;
    pnum = 1;
    screen1();
}

std::string tempname() { return "/tmp/glyphed-bench-" + std::to_string(getpid()) + ".gly"; }

void AltN_30000(benchmark::State& state) {
    startlib();
    for (auto _ : state)
        if (!newset(16, 16, kCount)) state.SkipWithError("out of memory");
    eraseallnode();
}
BENCHMARK(AltN_30000)->Unit(benchmark::kMillisecond);

void AltS_30000(benchmark::State& state) {
    startlib();
    newset(16, 16, kCount);
    std::string name = tempname();
    for (auto _ : state)
        if (!saveset(name.c_str())) state.SkipWithError("save failed");
    remove(name.c_str());
    eraseallnode();
}
BENCHMARK(AltS_30000)->Unit(benchmark::kMillisecond);

void AltL_30000(benchmark::State& state) {
    startlib();
    newset(16, 16, kCount);
    std::string name = tempname();
    saveset(name.c_str());
    for (auto _ : state) {
        if (loadset(name.c_str()) != LOAD_OK) state.SkipWithError("load failed");
        setcursor(1);
        imagelist();
        imagewindow(0);
        status();
    }
    remove(name.c_str());
    eraseallnode();
}
BENCHMARK(AltL_30000)->Unit(benchmark::kMillisecond);

// Right from the last glyph of the page before the last: the list walks to
// the last page and redraws it.
void LastPage_30000(benchmark::State& state) {
    startlib();
    newset(16, 16, kCount);
    int16_t per = columns() * rows();
    int16_t before = int16_t((kCount - 1) / per * per);
    for (auto _ : state) {
        setcursor(before);
        imagewindow(4);
        status();
    }
    eraseallnode();
}
BENCHMARK(LastPage_30000)->Unit(benchmark::kMillisecond);

// Alt+S and Alt+L of 32767 glyphs of 300 x 300 (385 MB), each beside a
// plain loop of write() or read() calls moving the same bytes between the
// same folder and one contiguous buffer. The folder is in memory where the
// machine has one, so that the disk's own hiccups do not swamp the ratio.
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

void AltS_300x300_ref(benchmark::State& state) {
    BigFile& big = bigfile();
    for (auto _ : state) {
        int fd = open(big.plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        chunked(write, fd, (const char*)big.bytes.get(), big.size);
        close(fd);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(big.size));
}
BENCHMARK(AltS_300x300_ref)->Name("AltS_300x300/ref")->Unit(benchmark::kMillisecond);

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
