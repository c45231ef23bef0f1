// Text output's reset: the library windows, hooks, layout switches and the
// font registry back to their start values.
#include "hanout.h"

// clang-format off
#define OUTPUT_GLOBALS(X)                                                                        \
    X(_defwin) X(_CW) X(_homepx) X(_homepy) X(_hookputch) X(_hooknocode) X(_hookscroll)          \
    X(__hputhanja) X(_HGR1st) X(_HGR2nd) X(_islinefeednewline) X(_noctrlcode) X(_checkfontsize)  \
    X(_maxhanfont) X(_maxengfont) X(_maxhgrfont) X(_maxegrfont) X(_maxkssfont)
// clang-format on

static const _startvalue_t globals[] = {OUTPUT_GLOBALS(_STARTENTRY)};
static uint8_t start[0 OUTPUT_GLOBALS(_STARTSIZE)];
[[maybe_unused]] static const bool_t kept = _keepstart(globals, _STARTCOUNT(globals), start);

void resethanout(void) {
    _putstart(globals, _STARTCOUNT(globals), start);
    _resetfontregistry();
}
