// A font's codes in its own charset (as BDF names it: registry and
// encoding) turned into Unicode and back through the C library's iconv, so
// a KS X 1001 or ISO 8859 font gets a PSF table, .hex codes and syllables.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace charset {

// One way between a charset and Unicode: the iconv handle, and what it
// has answered so far (the editor asks again for the same codes).
class Converter {
  public:
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // False for a charset that we or the C library do not know.
    bool known() const { return cd_ != nullptr || latin1_; }
    // The other side of v, or -1 where the charset has none.
    int32_t operator()(int32_t v) const;

  protected:
    Converter(const std::string& registry, const std::string& encoding, bool to_unicode);
    ~Converter();

  private:
    int32_t convert(int32_t v) const;

    void* cd_ = nullptr;
    bool latin1_ = false;  // ISO 8859-1: its codes are their code points, no iconv needed
    bool to_unicode_ = true;
    unsigned add_ = 0;  // the 94 x 94 sets are written row/cell + 0x2020; EUC adds 0x8080
    // Codes are 16-bit: their answers in one table, made at the first
    // question, rather than a node each (a font asks for every code once).
    mutable std::vector<int32_t> codes_;
    mutable std::unordered_map<int32_t, int32_t> cache_;  // code points
};

// A code of the charset to its code point.
class ToUnicode : public Converter {
  public:
    ToUnicode(const std::string& registry, const std::string& encoding) : Converter(registry, encoding, true) {}
};

// And back: a code point's code in the charset.
class FromUnicode : public Converter {
  public:
    FromUnicode(const std::string& registry, const std::string& encoding) : Converter(registry, encoding, false) {}
};

// One look-up either way, through the converter of the charset asked for
// last (kept open, so a caller that asks code by code opens it once).
int32_t unicode_of(const std::string& registry, const std::string& encoding, int32_t code);
int32_t code_of(const std::string& registry, const std::string& encoding, int32_t cp);

}  // namespace charset
