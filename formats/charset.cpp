// A set's codes in Unicode, through the codec's charset look-up.
#include "charset.h"

#include "internal.h"

namespace formats {

// Every code of s in Unicode, -1 where the charset has none; false when
// the charset is unknown.
bool unicode_codes(const GlyphSet& s, std::vector<int32_t>* out) {
    charset::ToUnicode to(s.registry, s.encoding);
    if (!to.known()) return false;
    out->assign(s.glyphs.size(), -1);
    for (size_t k = 0; k < s.glyphs.size(); k++) (*out)[k] = to(s.glyphs[k].code);
    return true;
}

}  // namespace formats
