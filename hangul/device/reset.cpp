// The device layer's reset: connectors, mode, geometry, start-up flags, the
// library windows and the mouse guard back to their start values.
#include <cstring>

#include "handev.h"

bool_t _keepstart(const _startvalue_t* list, int16_t n, uint8_t* copy) {
    for (int16_t i = 0; i < n; i++) {
        std::memcpy(copy, list[i].at, list[i].size);
        copy += list[i].size;
    }
    return TRUE;
}

void _putstart(const _startvalue_t* list, int16_t n, const uint8_t* copy) {
    for (int16_t i = 0; i < n; i++) {
        std::memcpy(list[i].at, copy, list[i].size);
        copy += list[i].size;
    }
}

// Text output's two hooks are not here: they are wiring, set once before
// main, not state.
// clang-format off
#define DEVICE_GLOBALS(X)                                                                        \
    X(hsetgraphmode) X(hrestorecrtmode) X(_hanmode) X(_bpsl) X(_pxwidth) X(_pyheight)            \
    X(_hmaxcolor) X(_pxmax) X(_pymax) X(_page) X(_bank) X(_dispseg) X(_crtmode) X(_lastSCW)      \
    X(_isgraphmode) X(_isega) X(_stdmode) X(_atexitinstalled) X(_allowmodesetting) X(_errorcode) \
    X(_hookclosehan) X(_fullscrwin) X(_FW) X(_sprwinp) X(_mouhiddenlevel)                        \
    X(_mouautohidden) X(_mouinhidarea) X(_moufrozenlevel) X(_moureentrancecnt) X(_mouhidarea0)   \
    X(mou__checkinhidarea0p) X(mou__checkinhidareap) X(mou__hidep) X(mou__showp) X(_xmag) X(_ymag)
// clang-format on
#define CONNECTORS(ret, name, params) \
    X(_##name) X(CN_HGC_##name) X(CN_EGA_##name) X(CN_VGA_##name) X(CN_HIC_##name)

#define X _STARTENTRY
static const _startvalue_t globals[] = {DEVICE_GLOBALS(_STARTENTRY) HAN_PRIMITIVES(CONNECTORS)};
#undef X
#define X _STARTSIZE
static uint8_t start[0 DEVICE_GLOBALS(_STARTSIZE) HAN_PRIMITIVES(CONNECTORS)];
#undef X
[[maybe_unused]] static const bool_t kept = _keepstart(globals, _STARTCOUNT(globals), start);

void resethandev(void) { _putstart(globals, _STARTCOUNT(globals), start); }
