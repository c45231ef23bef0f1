// Font conversion against the peers' own converters, whole process against
// whole process (`glyphed convert` reads, converts, reads back and writes
// the file), each pair in turn:
//   formats_unifont_hex_to_bdf: all of GNU Unifont's .hex to BDF, hex2bdf over ours;
//   formats_console_bdf_to_psf: an X11 console-size font BDF to PSF, bdf2psf over ours;
//   formats_unifont_bdf_to_otb: all of GNU Unifont's BDF to OTB, fonttosfnt over ours
//   (ours renders every glyph back through FreeType before the file goes out);
// and each of ours over the bare input and output of the same files (read,
// copy, write: glyphed_bench_copy). The editor's Alt+L of Korean BDFs after
// its dialog: the 8226 glyphs of Gulim 16 (wanted: under 50 ms), and Gulim
// 24 over a plain read of its bytes. Reading Gulim 16's PCF over reading its
// BDF, from memory (formats_gulim_pcf_read, wanted at most 2).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "editor_steps.h"
#include "formats.h"
#include "library_start.h"
#include "main_file.h"
#include "main_ring.h"
#include "screen.h"
#include "paired.h"

namespace {

const char* const unifont_hex = "/usr/share/unifont/unifont.hex";

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// A BDF that no tool of ours wrote, through pcf2bdf; "" when there is none.
std::string x11_bdf(const char* pcf, const char* name) {
    std::string path = paired::path(name);
    if (access(path.c_str(), R_OK) != 0 && !run("pcf2bdf -o " + path + " " + pcf + " 2>/dev/null")) return "";
    return path;
}
const std::string& console_bdf() {
    static std::string path = x11_bdf("/usr/share/fonts/X11/misc/8x16.pcf.gz", "8x16.bdf");
    return path;
}

paired::Side convert(const std::string& in, const std::string& out) {
    return paired::process({{paired::sibling("glyphed"), "convert", in, out}, "", ""});
}

// The bare input and output: in read, copied into as many bytes as out
// has (after ours wrote it), written.
paired::Side io(const std::string& in, const std::string& out) {
    struct stat st;
    long size = stat(out.c_str(), &st) == 0 ? long(st.st_size) : 0;
    return paired::process(
        {{paired::sibling("glyphed_bench_copy"), in, paired::path("io.out"), std::to_string(size)}, "", ""});
}

void formats_unifont_hex_to_bdf(benchmark::State& state) {
    std::string out = paired::path("unifont.bdf");
    paired::compare(state, "formats_unifont_hex_to_bdf",
                    paired::process({{"hex2bdf", unifont_hex}, paired::path("unifont-ref.bdf"), ""}),
                    convert(unifont_hex, out), 4);
}
PAIRED_N(formats_unifont_hex_to_bdf, 5);

void formats_unifont_hex_to_bdf_vs_io(benchmark::State& state) {
    std::string out = paired::path("unifont-io.bdf");
    if (convert(unifont_hex, out)() < 0) return state.SkipWithError("convert failed");
    paired::compare(state, "formats_unifont_hex_to_bdf_vs_io", convert(unifont_hex, out), io(unifont_hex, out), 4);
}
PAIRED_N(formats_unifont_hex_to_bdf_vs_io, 5);

void formats_console_bdf_to_psf(benchmark::State& state) {
    if (console_bdf().empty()) return state.SkipWithError("pcf2bdf or xfonts-base missing");
    const char* sets = "/usr/share/bdf2psf/ascii.set+/usr/share/bdf2psf/linux.set+/usr/share/bdf2psf/useful.set";
    paired::compare(state, "formats_console_bdf_to_psf",
                    paired::process({{"bdf2psf", console_bdf(), "/usr/share/bdf2psf/standard.equivalents", sets,
                                      "512", paired::path("console-ref.psf")},
                                     "",
                                     ""}),
                    convert(console_bdf(), paired::path("console.psf")), 6);
}
PAIRED_N(formats_console_bdf_to_psf, 5);

void formats_console_bdf_to_psf_vs_io(benchmark::State& state) {
    if (console_bdf().empty()) return state.SkipWithError("pcf2bdf or xfonts-base missing");
    std::string out = paired::path("console-io.psf");
    if (convert(console_bdf(), out)() < 0) return state.SkipWithError("convert failed");
    paired::compare(state, "formats_console_bdf_to_psf_vs_io", convert(console_bdf(), out), io(console_bdf(), out),
                    6);
}
PAIRED_N(formats_console_bdf_to_psf_vs_io, 5);

void formats_unifont_bdf_to_otb(benchmark::State& state) {
    // GNU Unifont as a BDF no tool of ours wrote: the package's own.
    static std::string bdf = x11_bdf("/usr/share/fonts/X11/misc/unifont.pcf.gz", "unifont-pcf.bdf");
    if (bdf.empty()) return state.SkipWithError("pcf2bdf or xfonts-unifont missing");
    paired::compare(state, "formats_unifont_bdf_to_otb",
                    paired::process({{"fonttosfnt", "-o", paired::path("unifont-ref.otb"), bdf}, "", ""}),
                    convert(bdf, paired::path("unifont.otb")), 4);
}
PAIRED_N(formats_unifont_bdf_to_otb, 5);

// Gulim 16 as Debian ships it (.pcf.gz) and as pcf2bdf gives it, read from memory.
paired::Side gulim_read(bool pcf) {
    static std::vector<uint8_t> bytes[2];
    std::vector<uint8_t>& b = bytes[pcf];
    const char* src = "/usr/share/fonts/X11/75dpi/gulim16.pcf.gz";
    std::string path = pcf ? std::string(src) : x11_bdf(src, "gulim16.bdf");
    if (FILE* f = b.empty() && !path.empty() ? fopen(path.c_str(), "rb") : nullptr) {
        uint8_t buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
        fclose(f);
    }
    return paired::call([&b] {
        formats::GlyphSet s;
        std::string error;
        if (!formats::read_any(b.data(), b.size(), {}, &s, &error, nullptr) || s.glyphs.size() != 8226) std::abort();
    });
}
void formats_gulim_pcf_read(benchmark::State& state) {
    if (x11_bdf("/usr/share/fonts/X11/75dpi/gulim16.pcf.gz", "gulim16.bdf").empty())
        return state.SkipWithError("xfonts-baekmuk or pcf2bdf missing");
    paired::compare(state, "formats_gulim_pcf_read", gulim_read(true), gulim_read(false), 3);
}
PAIRED_SHORT(formats_gulim_pcf_read);

// The editor from the main screen with no set.
void editor_up() { editor_start(); }

void formats_editor_load_korean_bdf(benchmark::State& state) {
    std::string bdf = x11_bdf("/usr/share/fonts/X11/75dpi/gulim16.pcf.gz", "gulim16.bdf");
    if (bdf.empty()) return state.SkipWithError("pcf2bdf or xfonts-baekmuk missing");
    editor_up();
    for (auto _ : state)
        if (loadset(bdf.c_str()) != LOAD_OK || total != 8226) state.SkipWithError("load failed");
    editor_drop();
}
BENCHMARK(formats_editor_load_korean_bdf)->Unit(benchmark::kMillisecond);

// ratio: Alt+L of Gulim 24's BDF over reading its bytes into a buffer.
void AltL_gulim24_bdf_vs_read(benchmark::State& state) {
    static std::string bdf = x11_bdf("/usr/share/fonts/X11/75dpi/gulim24.pcf.gz", "gulim24.bdf");
    struct stat st;
    if (bdf.empty() || stat(bdf.c_str(), &st) != 0) return state.SkipWithError("pcf2bdf or xfonts-baekmuk missing");
    static size_t size = size_t(st.st_size);
    static std::unique_ptr<char[]> bytes(new char[size]);
    static auto read_gulim24 = [] {
        int fd = open(bdf.c_str(), O_RDONLY);
        for (size_t at = 0; at < size;) {
            ssize_t n = read(fd, bytes.get() + at, size - at);
            if (n <= 0) break;
            at += size_t(n);
        }
        close(fd);
    };
    paired::compare(state, "AltL_gulim24_bdf_vs_read",
                    paired::call(
                        [] {
                            if (loadset(bdf.c_str()) != LOAD_OK) std::abort();
                        },
                        [] { editor_up(); }),
                    paired::call(read_gulim24, read_gulim24),
                    3);
    editor_drop();
}
// A plain read of 1.9 MB slows up to three times with the machine's memory
// traffic, the load far less, and a read right after another finds the
// bytes in the caches: so each timed read comes after an untimed one, and
// the pairs go in many short spells over the run.
PAIRED_N(AltL_gulim24_bdf_vs_read, 15);

}  // namespace
