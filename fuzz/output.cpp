// Arbitrary byte strings and window layouts into string output with the
// five fonts loaded: nothing outside the two display pages may change.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "library_start.h"

namespace {

libstart::OutsideDisplay outside;
window_t win;
window_t fonts;  // the window the fonts were loaded into, as a template

int scrolls;
void countscroll() { ++scrolls; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    libstart::boot();
    if (!_isgraphmode) abort();
    // The stand-in finds the five names in the program's fonts folder.
    if (libstart::load_editor_fonts()) {
        fprintf(stderr, "fonts not found\n");
        abort();
    }
    fonts = *_CW;
    outside.take();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    for (int calls = 0; calls < 8 && in.remaining_bytes() > 0; ++calls) {
        _CW = &fonts;
        int16_t l = int16_t(in.ConsumeIntegralInRange<int>(-8, 700));
        int16_t t = int16_t(in.ConsumeIntegralInRange<int>(-8, 450));
        int16_t r = in.ConsumeIntegral<int16_t>(), b = in.ConsumeIntegral<int16_t>();
        if (hsetwindowpxy(&win, l, t, r, b, 15, 0, &fonts) != 0) continue;
        _CW = &win;
        win.charspace = int16_t(in.ConsumeIntegralInRange<int>(-4, 40));
        win.linespace = int16_t(in.ConsumeIntegralInRange<int>(-4, 40));
        win.tabsize = int16_t(in.ConsumeIntegralInRange<int>(-2, 20));
        win.textjustify = int16_t(in.ConsumeIntegralInRange<int>(0, 3));
        win.autoscroll = in.ConsumeBool() ? countscroll : nullptr;
        _islinefeednewline = in.ConsumeBool();
        _noctrlcode = in.ConsumeBool();
        hsetreverse(in.ConsumeIntegralInRange<int16_t>(0, 2));
        int16_t x = in.ConsumeIntegral<int16_t>(), y = in.ConsumeIntegral<int16_t>();
        uint16_t n = in.ConsumeIntegral<uint16_t>();
        std::string text = in.ConsumeRandomLengthString(600);
        switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: hputsnpxy(x, y, n, text.c_str()); break;
        case 1: hprintfpxy(x, y, "%s", text.c_str()); break;
        case 2: hprintfpxy(x, y, "%s%d", text.c_str(), int(n)); break;
        }
    }
    _CW = &_defwin;
    outside.check();
    return 0;
}
