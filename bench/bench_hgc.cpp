// The Hercules primitives against the pixel-by-pixel reference model on
// the same work, and drawing a block against a plain copy of its bytes.
#include <benchmark/benchmark.h>

#include <cstring>

#include "hgc.h"
#include "library_defaults.h"
#include "machine.h"
#include "paired.h"
#include "refmodel.h"

namespace {

window_t bench_clip;

// A fresh machine with noise on page 0, the driver's globals set as
// start-up sets them, whatever the benchmark before left.
uint8_t* fresh_screen() {
    pc::reset(pc::Config{});
    libdefaults::restore_device();
    _bpsl = 80;
    _dispseg = 0xB000;
    _xmag = _ymag = 1;
    bench_clip.left = 0, bench_clip.top = 0, bench_clip.right = 639, bench_clip.bottom = 399;
    _sprwinp = &bench_clip;
    uint8_t* fb = pc::memory() + 0xB0000;
    uint32_t s = 12345;
    for (int i = 0; i < 0x8000; ++i) fb[i] = uint8_t((s = s * 1103515245 + 12345) >> 16);
    return fb;
}

// ratio NAME: the reference's time over ours, in turns; 64 calls a turn,
// so the cost of calling a turn stays out of calls that take nanoseconds.
#define PAIR(name, ours, ref)                                            \
    void name(benchmark::State& st) {                                    \
        uint8_t* fb = fresh_screen();                                    \
        paired::compare(st, #name, paired::call([fb] {                   \
                            for (int i = 0; i < 64; i++) {               \
                                ref;                                     \
                                benchmark::ClobberMemory();              \
                            }                                            \
                        }),                                              \
                        paired::call([fb] {                              \
                            (void)fb;                                    \
                            for (int i = 0; i < 64; i++) {               \
                                ours;                                    \
                                benchmark::ClobberMemory();              \
                            }                                            \
                        }),                                              \
                        35);                                            \
    }                                                                    \
    PAIRED_SHORT(name);

// A line across most of the screen with a head and a tail byte.
PAIR(hhline, HGC_hhline(3, 101, 600, 1), ref::hhline(fb, 3, 101, 600, 1))

// A filled bar the size of the editor's dialog.
PAIR(hclrscr, HGC_hclrscr(100, 100, 401, 101, 0), ref::hclrscr(fb, 100, 100, 401, 101, 0))

const uint8_t glyph16[32] = {0x00, 0x00, 0x3F, 0xFC, 0x20, 0x04, 0x20, 0x04, 0x3F, 0xFC, 0x01,
                             0x80, 0x01, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x1F, 0xF8, 0x10, 0x08,
                             0x1F, 0xF8, 0x10, 0x00, 0x1F, 0xF8, 0x00, 0x00, 0x00, 0x00};

PAIR(hputfont16x16_phase0, HGC_hputfont16x16(120, 115, glyph16, 15, 0),
     ref::glyph(fb, 120, 115, glyph16, 16, false))
PAIR(hputfont16x16_phase5, HGC_hputfont16x16(125, 115, glyph16, 15, 0),
     ref::glyph(fb, 125, 115, glyph16, 16, false))

// The editor's dialog area, 401 x 101 pixels at (100, 100): saved and put
// back at the same phase, and drawn one pixel further right.
// In static storage, not from the allocator: at the same address in every
// run, so that the copies meet the cache the same way each time.
uint8_t* dialog() {
    alignas(64) static uint8_t data[4 + 101 * 51];
    static bool once = [] {
        fresh_screen();
        HGC_hgetimage(100, 100, 401, 101, data);
        return true;
    }();
    (void)once;
    return data;
}

PAIR(hgetimage, HGC_hgetimage(100, 100, 401, 101, dialog()), ref::hgetimage(fb, 100, 100, 401, 101, dialog()))
PAIR(hputimage_same_phase, HGC_hputimage(100, 100, 401, 101, dialog()),
     ref::hputimage(fb, 100, 100, 401, 101, dialog()))
PAIR(hputimage_shifted, HGC_hputimage(101, 100, 401, 101, dialog()),
     ref::hputimage(fb, 101, 100, 401, 101, dialog()))

// How near the bank-stepping row copy comes to one flat copy of the same
// bytes: the whole screen, and the dialog area with its masked edge bytes.
uint8_t* whole_screen() {
    alignas(64) static uint8_t data[4 + 400 * 80];
    static bool once = [] {
        fresh_screen();
        HGC_hgetimage(0, 0, 640, 400, data);
        return true;
    }();
    (void)once;
    return data;
}

PAIR(hputimage_same_phase_vs_memcpy, HGC_hputimage(0, 0, 640, 400, whole_screen()),
     std::memcpy(fb, whole_screen() + 4, 400 * 80))
PAIR(hputimage_dialog_vs_memcpy, HGC_hputimage(100, 100, 401, 101, dialog()),
     std::memcpy(fb, dialog() + 4, 101 * 51))

// The edit room's cursor arrow, 16 x 16, at a cell of the grid.
const uint8_t outline[32] = {0x60, 0,    0x70, 0,    0x78, 0,    0x7E, 0,    0x7F, 0,    0x7F,
                             0,    0x7F, 0x80, 0x7F, 0xC0, 0x7F, 0xE0, 0x7F, 0xF0, 0x7F, 0,
                             0x67, 0x80, 0x67, 0x80, 0x03, 0xC0, 0x03, 0xC0, 0x01, 0};
const uint8_t arrow[32] = {0,    0,    0x20, 0,    0x30, 0,    0x38, 0,    0x3C, 0,    0x3E,
                           0,    0x3F, 0,    0x3F, 0x80, 0x3F, 0xC0, 0x3F, 0xE0, 0x3E, 0,
                           0x23, 0,    0x03, 0,    0x01, 0x80, 0x01, 0x80, 0,    0};

PAIR(hputsprite, HGC_hputsprite(335, 65, 16, 16, outline, arrow),
     ref::hputsprite(fb, 335, 65, 16, 16, outline, arrow, 0, 0, 639, 399))

}  // namespace
