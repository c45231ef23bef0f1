// The wasm builds have no WOFF2 library.
#include "sfnt.h"

namespace formats {
namespace sfnt {

bool to_woff2(const std::vector<uint8_t>&, std::vector<uint8_t>*, std::string* error) {
    return fail(error, "WOFF2 is not available in this build");
}

bool from_woff2(const uint8_t*, size_t, std::vector<uint8_t>*, std::string* error) {
    return fail(error, "WOFF2 is not available in this build");
}

}  // namespace sfnt
}  // namespace formats
