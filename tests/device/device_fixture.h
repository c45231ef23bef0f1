// A fresh machine and a library as a program finds it at start, for every
// test of the device layer.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "hangul.h"
#include "library_start.h"
#include "machine.h"

namespace devtest {

// The library's state at program start, taken before any test runs.
struct LibraryState {
#define SNAP_FIELDS(ret, name, params)       \
    ret(*cur_##name) params = _##name;       \
    ret(*hgc_##name) params = CN_HGC_##name; \
    ret(*ega_##name) params = CN_EGA_##name; \
    ret(*vga_##name) params = CN_VGA_##name; \
    ret(*hic_##name) params = CN_HIC_##name;
    HAN_PRIMITIVES(SNAP_FIELDS)
#undef SNAP_FIELDS
    void (*setmode)(void) = hsetgraphmode;
    void (*restoremode)(void) = hrestorecrtmode;
    window_t defwin = _defwin;
};
inline const LibraryState initial_state;

inline void restore_library() {
    const LibraryState& s = initial_state;
#define RESTORE(ret, name, params) \
    _##name = s.cur_##name;        \
    CN_HGC_##name = s.hgc_##name;  \
    CN_EGA_##name = s.ega_##name;  \
    CN_VGA_##name = s.vga_##name;  \
    CN_HIC_##name = s.hic_##name;
    HAN_PRIMITIVES(RESTORE)
#undef RESTORE
    hsetgraphmode = s.setmode;
    hrestorecrtmode = s.restoremode;
    _hanmode = 0;
    _bpsl = _pxwidth = _pyheight = _hmaxcolor = _pxmax = _pymax = 0;
    _page = 0;
    _bank = 0xFF;
    _dispseg = 0;
    _crtmode = 0;
    _lastSCW = 0;
    _isgraphmode = 0;
    _isega = _stdmode = _atexitinstalled = 0;
    _allowmodesetting = 1;
    _errorcode = 0;
    _hookclosehan = nullptr;
    _defwin = s.defwin;
    _fullscrwin = window_t{};
    _CW = &_defwin;
    _FW = &_fullscrwin;
    _sprwinp = &_fullscrwin;
    _mouhiddenlevel = -1;
    std::memset(_mouhidarea0, 0, sizeof _mouhidarea0);
    _mouautohidden = _mouinhidarea = _moufrozenlevel = _moureentrancecnt = 0;
    mou__checkinhidarea0p = mou__checkinhidareap = nullptr;
    mou__hidep = mou__showp = nullptr;
}

using libstart::start_library;

class Machine : public ::testing::Test {
  protected:
    void boot(pc::Config cfg = pc::Config{}) {
        restore_library();
        pc::reset(cfg);
    }
    void SetUp() override { boot(); }
    void TearDown() override { restore_library(); }
};

// A started library on the Hercules profile.
class Started : public Machine {
  protected:
    void SetUp() override {
        Machine::SetUp();
        start_library();
    }
    // Pixel of the screen, read straight from the frame buffer.
    static int pixel(int x, int y) {
        uint16_t o = uint16_t(0x2000 * (y % 4) + 80 * (y / 4) + x / 8);
        return (MK_FP(_dispseg, 0)[o] >> (7 - x % 8)) & 1;
    }
    static int count_set(int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += pixel(x, y);
        return n;
    }
};

}  // namespace devtest
