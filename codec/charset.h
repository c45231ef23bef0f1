// A font's codes in its own charset (as BDF names it: registry and
// encoding) turned into Unicode through the C library's iconv, so a
// KS X 1001 or ISO 8859 font gets a PSF table, .hex codes and syllables.
#pragma once

#include <cstdint>
#include <string>

namespace charset {

class ToUnicode {
  public:
    ToUnicode(const std::string& registry, const std::string& encoding);
    ~ToUnicode();
    ToUnicode(const ToUnicode&) = delete;
    ToUnicode& operator=(const ToUnicode&) = delete;

    // False for a charset that we or the C library do not know.
    bool known() const { return cd_ != nullptr; }
    // The code point of code, or -1 where the charset has none.
    int32_t operator()(int32_t code) const;

  private:
    void* cd_ = nullptr;
    unsigned add_ = 0;
};

}  // namespace charset
