// Device dispatch: the hundred connectors, their installers and selectors,
// the link and select lists, and the fatal stubs that stand in a connector
// nobody filled.
#include <cstring>

#include "handev.h"
#include "hgc.h"

// ---- Fatal stubs --------------------------------------------------------------------

void puterr(const char* message, int16_t code) {
    // Back to text mode first, or the message would be written unseen.
    if (_isgraphmode) hrestorecrtmode();
    dos_write(2, message, unsigned(std::strlen(message)));
    dos_exit(code);
}

void NULL_connector(void) { puterr("\r\nFatal error: Switch not selected!\r\n", 1); }

#define DEFINE_NOTLINKED(dev, msg) \
    void dev##_notlinked(void) { puterr("\r\nFatal error: " msg " device not linked!\r\n", 1); }
HAN_DEVICES(DEFINE_NOTLINKED)
#undef DEFINE_NOTLINKED

// Each connector has its own type, so each gets a typed stand-in that
// ignores its arguments and ends in the stub.
namespace {
#define DEFINE_STANDINS(ret, name, params)        \
    ret NULL_##name params { NULL_connector(); }  \
    ret NL_HGC_##name params { HGC_notlinked(); } \
    ret NL_EGA_##name params { EGA_notlinked(); } \
    ret NL_VGA_##name params { VGA_notlinked(); } \
    ret NL_HIC_##name params { HIC_notlinked(); }
HAN_PRIMITIVES(DEFINE_STANDINS)
#undef DEFINE_STANDINS
}  // namespace

// ---- Connectors, installers, selectors --------------------------------------------------

#define DEFINE_CONNECTORS(ret, name, params)                                      \
    ret(*_##name) params = NULL_##name;                                           \
    ret(*CN_HGC_##name) params = NL_HGC_##name;                                   \
    ret(*CN_EGA_##name) params = NL_EGA_##name;                                   \
    ret(*CN_VGA_##name) params = NL_VGA_##name;                                   \
    ret(*CN_HIC_##name) params = NL_HIC_##name;                                   \
    void LINK_HGC_##name(void) { CN_HGC_##name = HGC_##name; }                    \
    void SELECT_##name(int16_t device) {                                          \
        /* a copy, not a reference: relinking later leaves the selection alone */ \
        switch (device) {                                                         \
        case 1: _##name = CN_HGC_##name; break;                                   \
        case 2: _##name = CN_EGA_##name; break;                                   \
        case 3: _##name = CN_VGA_##name; break;                                   \
        case 4: _##name = CN_HIC_##name; break;                                   \
        default: break;                                                           \
        }                                                                         \
    }
HAN_PRIMITIVES(DEFINE_CONNECTORS)
#undef DEFINE_CONNECTORS

void LINK_HGC_all(void) {
#define CALL_LINK(ret, name, params) LINK_HGC_##name();
    HAN_PRIMITIVES(CALL_LINK)
#undef CALL_LINK
}

void SELECT_all(int16_t device) {
#define CALL_SELECT(ret, name, params) SELECT_##name(device);
    HAN_PRIMITIVES(CALL_SELECT)
#undef CALL_SELECT
}

linkfunc_t _stdhan_HGC_all_link[] = {LINK_HGC_all, nullptr};
selectfunc_t _all_select[] = {SELECT_all, nullptr};

void linkhan(linkfunc_t* list) {
    for (; *list; ++list) (*list)();
}

void selecthan(selectfunc_t* list, int16_t device) {
    for (; *list; ++list) (*list)(device);
}

// Device for each graphics mode 1..22.
static const int16_t mode_device[22] = {1, 2, 2, 3, 2, 0, 0, 0, 0, 0, 3, 2, 3, 2, 3, 0, 0, 0, 0, 0, 4, 4};

int16_t _autoselect(int16_t mode) {
    if (mode < 1 || mode > 22) return 0;
    return mode_device[mode - 1];
}
