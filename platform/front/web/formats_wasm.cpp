// The wasm builds have no zlib and no libpng: gzip and PNG sheets are
// recognised there but refused with a clear error; every other format works.
#include "formats.h"

namespace formats {

bool is_gzip(const uint8_t* d, size_t n) { return n >= 3 && d[0] == 0x1F && d[1] == 0x8B && d[2] == 8; }

bool gunzip(const uint8_t*, size_t, std::vector<uint8_t>*, std::string* error) {
    if (error) *error = "gzip is not available in this build";
    return false;
}

bool gzip(const std::vector<uint8_t>&, std::vector<uint8_t>*) { return false; }

bool read_sheet(const uint8_t*, size_t, const ReadOptions&, GlyphSet*, std::string* error) {
    if (error) *error = "PNG sheets are not available in this build";
    return false;
}

bool write_sheet(const GlyphSet&, int, int32_t, std::vector<uint8_t>*) { return false; }

}  // namespace formats
