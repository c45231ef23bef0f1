// The wasm builds have no libpng: PNG sheets are recognised there but
// refused with a clear error.
#include "internal.h"

namespace formats {

bool read_sheet(const uint8_t*, size_t, const ReadOptions&, GlyphSet*, std::string* error) {
    return fail(error, "PNG sheets are not available in this build");
}

bool write_sheet(const GlyphSet&, int, int32_t, std::vector<uint8_t>*) { return false; }

}  // namespace formats
