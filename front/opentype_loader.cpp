// The editor binary's OpenType calls: forwarded to the OpenType module,
// loaded at the first of them. Built into the binary itself, so that the
// formats' own FreeType and woff2 code is never linked in; without the
// module, OpenType files are checked by our own reader alone and WOFF2 is
// neither read nor written.
#include "modules.h"
#include "opentype_module.h"

namespace formats {
namespace sfnt {

namespace {

const OpenTypeModule* module(std::string* why) {
    static std::string error;
    static const OpenTypeModule* m =
        static_cast<const OpenTypeModule*>(front::module_entry("glyphed-opentype.so", "glyphed_opentype", &error));
    if (why) *why = error;
    return m;
}

bool missing(std::string* error) {
    std::string why;
    module(&why);
    if (error) *error = "no OpenType support (" + why + ")";
    return false;
}

}  // namespace

bool freetype_available() { return module(nullptr) != nullptr; }

bool freetype_read(const uint8_t* d, size_t n, int ppem, bool outline, GlyphSet* out, std::string* error) {
    const OpenTypeModule* m = module(nullptr);
    return m ? m->freetype_read(d, n, ppem, outline, out, error) : missing(error);
}

bool to_woff2(const std::vector<uint8_t>& ttf, std::vector<uint8_t>* out, std::string* error) {
    const OpenTypeModule* m = module(nullptr);
    return m ? m->to_woff2(ttf, out, error) : missing(error);
}

bool from_woff2(const uint8_t* d, size_t n, std::vector<uint8_t>* out, std::string* error) {
    const OpenTypeModule* m = module(nullptr);
    return m ? m->from_woff2(d, n, out, error) : missing(error);
}

}  // namespace sfnt
}  // namespace formats
