// What the OpenType module (glyphed-opentype.so: FreeType, woff2 and
// Brotli) gives the editor binary, which loads it at its first OpenType
// file, so that every other start maps none of those libraries.
#pragma once

#include "sfnt.h"

struct OpenTypeModule {
    decltype(&formats::sfnt::freetype_read) freetype_read;
    decltype(&formats::sfnt::to_woff2) to_woff2;
    decltype(&formats::sfnt::from_woff2) from_woff2;
};
