#include "charset.h"

#include <iconv.h>

#include <memory>

#include "ascii.h"

namespace charset {

namespace {

constexpr int32_t unasked = -2;

struct Charset {
    const char* registry;  // upper case
    const char* iconv_name;
    unsigned add;  // the 94 x 94 sets are written row/cell + 0x2020; EUC adds 0x8080
};

const Charset charsets[] = {
    {"KSC5601.1987", "EUC-KR", 0x8080},
    {"KSC5601.1992", "EUC-KR", 0x8080},
    {"KSX1001", "EUC-KR", 0x8080},
    {"JISX0208.1983", "EUC-JP", 0x8080},
    {"JISX0208.1990", "EUC-JP", 0x8080},
    {"GB2312.1980", "EUC-CN", 0x8080},
    {"BIG5", "BIG5", 0},
    {"BIG5.HKSCS", "BIG5-HKSCS", 0},
    {"GBK", "GBK", 0},
    {"JOHAB", "JOHAB", 0},
    {"JISX0201.1976", "SHIFT_JIS", 0},  // whose single bytes are JIS X 0201's: yen, overline, katakana
    {"KOI8", "KOI8-", 0},
    {"ISO8859", "ISO-8859-", 0},
    {"ISO646.1991", "ASCII", 0},
    {"IBM", "", 0},
    {"MICROSOFT", "", 0},
};

// The iconv name of a charset, and what its codes add to be that
// charset's bytes; "" for a charset that we do not know.
std::string iconv_name(const std::string& registry, const std::string& encoding, unsigned* add) {
    std::string reg = ascii::uppered(registry), enc = ascii::uppered(encoding);
    for (const Charset& c : charsets)
        if (reg == c.registry) {
            *add = c.add;
            std::string name = c.iconv_name;
            if (name.empty()) return enc;                  // IBM-CP437, MICROSOFT-CP1251
            if (name.back() == '-') return name + enc;     // ISO-8859-n, KOI8-R
            return name;
        }
    return "";
}

}  // namespace

Converter::Converter(const std::string& registry, const std::string& encoding, bool to_unicode)
    : to_unicode_(to_unicode) {
    std::string name = iconv_name(registry, encoding, &add_);
    if (name.empty()) return;
    // The commonest charset of X11's fonts, both ways the first 256 code
    // points: opening iconv would cost a small conversion more than the rest.
    if (name == "ISO-8859-1") {
        latin1_ = true;
        return;
    }
    iconv_t cd = to_unicode ? iconv_open("UTF-32LE", name.c_str()) : iconv_open(name.c_str(), "UTF-32LE");
    if (cd != (iconv_t)-1) cd_ = cd;
}

Converter::~Converter() {
    if (cd_) iconv_close(iconv_t(cd_));
}

int32_t Converter::operator()(int32_t v) const {
    if (latin1_) return v >= 0 && v <= 0xFF ? v : -1;
    if (!cd_) return -1;
    if (to_unicode_) {
        if (v < 0 || v > 0xFFFF) return -1;
        if (codes_.empty()) codes_.assign(0x10000, unasked);
        int32_t& c = codes_[size_t(v)];
        return c != unasked ? c : c = convert(v);
    }
    auto at = cache_.find(v);
    if (at != cache_.end()) return at->second;
    return cache_[v] = convert(v);
}

int32_t Converter::convert(int32_t v) const {
    char in[4], out[8];
    size_t n = 0;
    if (to_unicode_) {
        if (v < 0 || v > 0xFFFF) return -1;
        unsigned b = unsigned(v) + (v > 0xFF ? add_ : 0);
        if (b > 0xFF) in[n++] = char(b >> 8);
        in[n++] = char(b);
    } else {
        if (v < 0) return -1;
        for (int k = 0; k < 4; k++) in[n++] = char(unsigned(v) >> (8 * k));
    }
    char *ip = in, *op = out;
    size_t il = n, ol = sizeof out;
    iconv(iconv_t(cd_), nullptr, nullptr, nullptr, nullptr);
    // One character in, exactly one out.
    if (iconv(iconv_t(cd_), &ip, &il, &op, &ol) == (size_t)-1 || il != 0) return -1;
    size_t made = sizeof out - ol;
    if (to_unicode_) {
        if (made != 4) return -1;
        return int32_t(uint8_t(out[0]) | uint8_t(out[1]) << 8 | uint8_t(out[2]) << 16 | uint32_t(uint8_t(out[3])) << 24);
    }
    if (made == 1) return uint8_t(out[0]);
    if (made != 2) return -1;
    unsigned b = unsigned(uint8_t(out[0])) << 8 | uint8_t(out[1]);
    return b >= add_ ? int32_t(b - add_) : -1;
}

namespace {

// The converter of the charset asked for last, one each way.
template <class Way>
const Way& last(const std::string& registry, const std::string& encoding) {
    thread_local std::string reg, enc;
    thread_local std::unique_ptr<Way> way;
    if (!way || reg != registry || enc != encoding) {
        way = std::make_unique<Way>(registry, encoding);
        reg = registry;
        enc = encoding;
    }
    return *way;
}

}  // namespace

int32_t unicode_of(const std::string& registry, const std::string& encoding, int32_t code) {
    return last<ToUnicode>(registry, encoding)(code);
}

int32_t code_of(const std::string& registry, const std::string& encoding, int32_t cp) {
    return last<FromUnicode>(registry, encoding)(cp);
}

}  // namespace charset
