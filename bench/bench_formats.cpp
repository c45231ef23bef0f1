// Font conversion against the peers' own converters, in one run:
//   formats_unifont_hex_to_bdf: all of GNU Unifont's .hex to BDF, against hex2bdf;
//   formats_console_bdf_to_psf: an X11 console-size font BDF to PSF, against bdf2psf;
//   formats_unifont_bdf_to_otb: all of GNU Unifont's BDF to OTB, against fonttosfnt.
// Ours is the converter's whole path (read, convert, read back, write the file).
// And the editor's Alt+L of the 8226-glyph Korean BDF, after its dialog
// (wanted: under 50 ms); reading Gulim 16's PCF against reading its BDF
// (formats_gulim_pcf_read: PCF time over BDF time, wanted at most 2).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "convert.h"
#include "formats.h"
#include "editor_steps.h"
#include "library_start.h"
#include "main.h"
#include "screen.h"

namespace {

const char* const unifont_hex = "/usr/share/unifont/unifont.hex";

std::string temp(const char* what) { return "/tmp/glyphed-bench-" + std::to_string(getpid()) + "-" + what; }

bool ours(const std::string& in, const std::string& out) {
    std::ostringstream o, e;
    return front::convert_main({in, out}, o, e) == 0;
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// A console-size BDF that no tool of ours wrote: X11's 8x16 through pcf2bdf.
const std::string& console_bdf() {
    static std::string path;
    if (path.empty()) {
        path = temp("8x16.bdf");
        if (!run("pcf2bdf -o " + path + " /usr/share/fonts/X11/misc/8x16.pcf.gz")) path = "-";
    }
    return path;
}

void formats_unifont_hex_to_bdf_ours(benchmark::State& state) {
    std::string out = temp("unifont.bdf");
    for (auto _ : state)
        if (!ours(unifont_hex, out)) state.SkipWithError("convert failed");
    remove(out.c_str());
}
BENCHMARK(formats_unifont_hex_to_bdf_ours)
    ->Name("formats_unifont_hex_to_bdf/ours")
    ->Unit(benchmark::kMillisecond);

void formats_unifont_hex_to_bdf_ref(benchmark::State& state) {
    std::string out = temp("unifont-ref.bdf");
    for (auto _ : state)
        if (!run(std::string("hex2bdf ") + unifont_hex + " > " + out)) state.SkipWithError("hex2bdf failed");
    remove(out.c_str());
}
BENCHMARK(formats_unifont_hex_to_bdf_ref)
    ->Name("formats_unifont_hex_to_bdf/ref")
    ->Unit(benchmark::kMillisecond);

void formats_console_bdf_to_psf_ours(benchmark::State& state) {
    std::string out = temp("console.psf");
    for (auto _ : state)
        if (console_bdf() == "-" || !ours(console_bdf(), out)) state.SkipWithError("convert failed");
    remove(out.c_str());
}
BENCHMARK(formats_console_bdf_to_psf_ours)
    ->Name("formats_console_bdf_to_psf/ours")
    ->Unit(benchmark::kMillisecond);

void formats_console_bdf_to_psf_ref(benchmark::State& state) {
    std::string out = temp("console-ref.psf");
    const char* sets =
        "/usr/share/bdf2psf/ascii.set+/usr/share/bdf2psf/linux.set+/usr/share/bdf2psf/useful.set";
    for (auto _ : state)
        if (console_bdf() == "-" ||
            !run("bdf2psf " + console_bdf() + " /usr/share/bdf2psf/standard.equivalents " + sets + " 512 " +
                 out + " 2>/dev/null"))
            state.SkipWithError("bdf2psf failed");
    remove(out.c_str());
}
BENCHMARK(formats_console_bdf_to_psf_ref)
    ->Name("formats_console_bdf_to_psf/ref")
    ->Unit(benchmark::kMillisecond);

// Gulim 16 as Debian ships it (.pcf.gz) and as pcf2bdf gives it, read from memory.
void formats_gulim_read(benchmark::State& state, bool pcf) {
    static std::vector<uint8_t> bytes[2];
    std::vector<uint8_t>& b = bytes[pcf];
    if (b.empty()) {
        std::string bdf = temp("gulim16-read.bdf");
        const char* src = "/usr/share/fonts/X11/75dpi/gulim16.pcf.gz";
        std::string path = pcf ? std::string(src) : bdf;
        if (!pcf && !run("pcf2bdf -o " + bdf + " " + src)) path = "";
        if (FILE* f = path.empty() ? nullptr : fopen(path.c_str(), "rb")) {
            uint8_t buf[65536];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
            fclose(f);
        }
        remove(bdf.c_str());
    }
    for (auto _ : state) {
        formats::GlyphSet s;
        std::string error;
        if (!formats::read_any(b.data(), b.size(), {}, &s, &error, nullptr) || s.glyphs.size() != 8226)
            state.SkipWithError("xfonts-baekmuk or pcf2bdf missing");
    }
}
void formats_gulim_pcf_read_num(benchmark::State& state) { formats_gulim_read(state, true); }
void formats_gulim_pcf_read_den(benchmark::State& state) { formats_gulim_read(state, false); }
BENCHMARK(formats_gulim_pcf_read_num)->Name("formats_gulim_pcf_read/num")->Unit(benchmark::kMillisecond);
BENCHMARK(formats_gulim_pcf_read_den)->Name("formats_gulim_pcf_read/den")->Unit(benchmark::kMillisecond);

// GNU Unifont as a BDF no tool of ours wrote: the package's own.
const std::string& unifont_bdf() {
    static std::string path;
    if (path.empty()) {
        path = temp("unifont.bdf");
        if (!run("pcf2bdf -o " + path + " /usr/share/fonts/X11/misc/unifont.pcf.gz"))
            path = "-";
    }
    return path;
}

// Ours renders every glyph back through FreeType before the file goes out.
void formats_unifont_bdf_to_otb_ours(benchmark::State& state) {
    std::string out = temp("unifont.otb");
    for (auto _ : state)
        if (unifont_bdf() == "-" || !ours(unifont_bdf(), out)) state.SkipWithError("convert failed");
    remove(out.c_str());
}
BENCHMARK(formats_unifont_bdf_to_otb_ours)
    ->Name("formats_unifont_bdf_to_otb/ours")
    ->Unit(benchmark::kMillisecond);

void formats_unifont_bdf_to_otb_ref(benchmark::State& state) {
    std::string out = temp("unifont-ref.otb");
    for (auto _ : state)
        if (unifont_bdf() == "-" || !run("fonttosfnt -o " + out + " " + unifont_bdf() + " 2>/dev/null"))
            state.SkipWithError("fonttosfnt failed");
    remove(out.c_str());
}
BENCHMARK(formats_unifont_bdf_to_otb_ref)
    ->Name("formats_unifont_bdf_to_otb/ref")
    ->Unit(benchmark::kMillisecond);

// The editor from the main screen with no set.
void editor_up() { editor_start(); }

void formats_editor_load_korean_bdf(benchmark::State& state) {
    std::string bdf = temp("gulim16.bdf");
    if (!run("pcf2bdf -o " + bdf + " /usr/share/fonts/X11/75dpi/gulim16.pcf.gz")) {
        state.SkipWithError("pcf2bdf or xfonts-baekmuk missing");
        return;
    }
    editor_up();
    for (auto _ : state)
        if (loadset(bdf.c_str()) != LOAD_OK || total != 8226) state.SkipWithError("load failed");
    if (head != nullptr) eraseallnode();
    head = nullptr;
    total = 0;
    remove(bdf.c_str());
}
BENCHMARK(formats_editor_load_korean_bdf)->Unit(benchmark::kMillisecond);

}  // namespace
