// The wasm builds have no FreeType: OpenType files are read, and what we
// write is read back, through our own reader of bitmap strikes.
#include "sfnt.h"

namespace formats {
namespace sfnt {

bool freetype_available() { return false; }

bool freetype_read(const uint8_t*, size_t, int, bool, GlyphSet*, std::string* error) {
    return fail(error, "outline fonts need FreeType, which this build has not");
}

}  // namespace sfnt
}  // namespace formats
