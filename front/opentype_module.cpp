// The module's one entry (linked -Bsymbolic: these are its own functions,
// not the binary's forwarders of the same names).
#include "opentype_module.h"

extern "C" const OpenTypeModule glyphed_opentype = {
    formats::sfnt::freetype_read,
    formats::sfnt::to_woff2,
    formats::sfnt::from_woff2,
};
