// The library's globals as a program finds them at start, taken before main
// runs, and putting them back one layer at a time: tests, fuzz targets and
// benchmarks that reuse one machine start every case from here instead of
// typing the defaults again.
#pragma once

#include <cstring>

#include "hangul.h"

namespace libdefaults {

// Plain globals by layer; X(name).
// clang-format off
#define LIBDEFAULTS_DEVICE(X)                                                                    \
    X(hsetgraphmode) X(hrestorecrtmode) X(_hanmode) X(_bpsl) X(_pxwidth) X(_pyheight)            \
    X(_hmaxcolor) X(_pxmax) X(_pymax) X(_page) X(_bank) X(_dispseg) X(_crtmode) X(_lastSCW)      \
    X(_isgraphmode) X(_isega) X(_stdmode) X(_atexitinstalled) X(_allowmodesetting) X(_errorcode) \
    X(_hookclosehan) X(_fullscrwin) X(_FW) X(_sprwinp) X(_defwin) X(_CW) X(_mouhiddenlevel)      \
    X(_mouautohidden) X(_mouinhidarea) X(_moufrozenlevel) X(_moureentrancecnt)                   \
    X(mou__checkinhidarea0p) X(mou__checkinhidareap) X(mou__hidep) X(mou__showp)
#define LIBDEFAULTS_OUTPUT(X)                                                                    \
    X(_hookputch) X(_hooknocode) X(_hookscroll) X(__hputhanja) X(_islinefeednewline)             \
    X(_noctrlcode) X(_checkfontsize) X(_xmag) X(_ymag)
#define LIBDEFAULTS_INPUT(X)                                                                     \
    X(_unbegotext) X(_keylast) X(_keyfirst) X(_clearkeybuf) X(_charkind) X(_hangulmode)          \
    X(_insertmode) X(_hookhangulmodetoggle) X(_hookinsertmodetoggle) X(_alpha2hantbl)           \
    X(_allowmistyping) X(_hookmistyping) X(_splitinitialdouble) X(_splitmedialcomplex)           \
    X(_splitfinaldouble) X(_splitfinalcomplex) X(_initial2final) X(_showcursor)                  \
    X(_cursordelaytime) X(_cursorcolor) X(_cursorbuf) X(_scrbufp) X(_hwaitkey) X(hremovecursor)  \
    X(hrestartcursor) X(_hookhwaitkey) X(_key) X(_restoreline) X(_allowfirstdelline)             \
    X(_allowcanceldelline) X(_tailfillchar) X(_hookhgetln)
// clang-format on
// Arrays, copied whole.
#define LIBDEFAULTS_DEVICE_ARRAYS(X) X(_mouhidarea0)
#define LIBDEFAULTS_INPUT_ARRAYS(X) X(_hankey) X(_han)

struct Snapshot {
#define LIBDEFAULTS_FIELD(name) decltype(::name) name##_0 = ::name;
#define LIBDEFAULTS_ARRAY(name) decltype(::name) name##_0;
#define LIBDEFAULTS_COPY(name) std::memcpy(name##_0, ::name, sizeof name##_0);
#define LIBDEFAULTS_CONNECTORS(ret, name, params) \
    ret(*cur_##name) params = _##name;            \
    ret(*hgc_##name) params = CN_HGC_##name;      \
    ret(*ega_##name) params = CN_EGA_##name;      \
    ret(*vga_##name) params = CN_VGA_##name;      \
    ret(*hic_##name) params = CN_HIC_##name;
    HAN_PRIMITIVES(LIBDEFAULTS_CONNECTORS)
    LIBDEFAULTS_DEVICE(LIBDEFAULTS_FIELD)
    LIBDEFAULTS_OUTPUT(LIBDEFAULTS_FIELD)
    LIBDEFAULTS_INPUT(LIBDEFAULTS_FIELD)
    LIBDEFAULTS_DEVICE_ARRAYS(LIBDEFAULTS_ARRAY)
    LIBDEFAULTS_INPUT_ARRAYS(LIBDEFAULTS_ARRAY)
    Snapshot() {
        LIBDEFAULTS_DEVICE_ARRAYS(LIBDEFAULTS_COPY)
        LIBDEFAULTS_INPUT_ARRAYS(LIBDEFAULTS_COPY)
    }
#undef LIBDEFAULTS_CONNECTORS
#undef LIBDEFAULTS_COPY
#undef LIBDEFAULTS_ARRAY
#undef LIBDEFAULTS_FIELD
};
inline const Snapshot at_start;

#define LIBDEFAULTS_PUT(name) ::name = at_start.name##_0;
#define LIBDEFAULTS_PUTARRAY(name) std::memcpy(::name, at_start.name##_0, sizeof ::name);

// The device layer as at start: connectors, mode, geometry, start-up flags,
// the library windows and the mouse guard.
inline void restore_device() {
#define LIBDEFAULTS_PUTCONNECTORS(ret, name, params) \
    _##name = at_start.cur_##name;                   \
    CN_HGC_##name = at_start.hgc_##name;             \
    CN_EGA_##name = at_start.ega_##name;             \
    CN_VGA_##name = at_start.vga_##name;             \
    CN_HIC_##name = at_start.hic_##name;
    HAN_PRIMITIVES(LIBDEFAULTS_PUTCONNECTORS)
#undef LIBDEFAULTS_PUTCONNECTORS
    LIBDEFAULTS_DEVICE(LIBDEFAULTS_PUT)
    LIBDEFAULTS_DEVICE_ARRAYS(LIBDEFAULTS_PUTARRAY)
}

// Text output's hooks and layout switches, and the enlargement.
inline void restore_output() { LIBDEFAULTS_OUTPUT(LIBDEFAULTS_PUT) }

// Keyboard input: key queue, modes, layout, automaton, cursor, line editor.
inline void restore_input() {
    LIBDEFAULTS_INPUT(LIBDEFAULTS_PUT)
    LIBDEFAULTS_INPUT_ARRAYS(LIBDEFAULTS_PUTARRAY)
    hsetbufcursor(hsetreverse, hsetreverse, -1);  // its callbacks are its own
}

#undef LIBDEFAULTS_PUTARRAY
#undef LIBDEFAULTS_PUT

}  // namespace libdefaults
