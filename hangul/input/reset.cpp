// Keyboard input's reset: key queue, modes, layout, automaton, cursor and
// line editor back to their start values.
#include "hanin.h"

// clang-format off
#define INPUT_GLOBALS(X)                                                                         \
    X(_unbegotext) X(_keylast) X(_keyfirst) X(_clearkeybuf) X(_charkind) X(_hankey)              \
    X(_hangulmode) X(_insertmode) X(_hookhangulmodetoggle) X(_hookinsertmodetoggle)              \
    X(_alpha2hantbl) X(_han) X(_allowmistyping) X(_hookmistyping) X(_splitinitialdouble)         \
    X(_splitmedialcomplex) X(_splitfinaldouble) X(_splitfinalcomplex) X(_initial2final)          \
    X(_showcursor) X(_cursordelaytime) X(_cursorcolor) X(_cursorbuf) X(_scrbufp) X(_hwaitkey)    \
    X(hremovecursor) X(hrestartcursor) X(_hookhwaitkey) X(_key) X(_str) X(_curp) X(_max)         \
    X(_px0) X(_py0) X(_lastp) X(_lastkey) X(_restoreline) X(_allowfirstdelline)                  \
    X(_allowcanceldelline) X(_tailfillchar) X(_hookhgetln) X(_strhins) X(_streins) X(_strhdel)
// clang-format on

static const _startvalue_t globals[] = {INPUT_GLOBALS(_STARTENTRY)};
static uint8_t start[0 INPUT_GLOBALS(_STARTSIZE)];
// Runs during static initialization, so the copy holds the initializers rather than values set
// later. Only variables named in INPUT_GLOBALS are saved and restored.
[[maybe_unused]] static const bool_t kept = _keepstart(globals, _STARTCOUNT(globals), start);

// Restoring _keylast and _keyfirst already makes the queue empty. The calls that follow reach
// state the list cannot name because it is static in another file, such as the queue's slots and
// the cursor's phase.
void resethanin(void) {
    _putstart(globals, _STARTCOUNT(globals), start);
    _resetkeyqueue();
    _resetautomaton();
    _resetcursor();
}
