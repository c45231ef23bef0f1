#include "charset.h"

#include <iconv.h>

#include "ascii.h"

namespace charset {

namespace {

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
    {"JOHAB", "JOHAB", 0},
    {"KOI8", "KOI8-", 0},
    {"ISO8859", "ISO-8859-", 0},
    {"ISO646.1991", "ASCII", 0},
    {"IBM", "", 0},
    {"MICROSOFT", "", 0},
};

}  // namespace

ToUnicode::ToUnicode(const std::string& registry, const std::string& encoding) {
    std::string reg = ascii::uppered(registry), enc = ascii::uppered(encoding);
    const Charset* cs = nullptr;
    for (const Charset& c : charsets)
        if (reg == c.registry) cs = &c;
    if (!cs) return;
    std::string name = cs->iconv_name;
    if (name.empty())
        name = enc;  // IBM-CP437, MICROSOFT-CP1251
    else if (name.back() == '-')
        name += enc;  // ISO-8859-n, KOI8-R
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    if (cd == (iconv_t)-1) return;
    cd_ = cd;
    add_ = cs->add;
}

ToUnicode::~ToUnicode() {
    if (cd_) iconv_close(iconv_t(cd_));
}

int32_t ToUnicode::operator()(int32_t code) const {
    if (!cd_ || code < 0 || code > 0xFFFF) return -1;
    unsigned v = unsigned(code) + (code > 0xFF ? add_ : 0);
    char in[2], u[8];
    size_t n = 0;
    if (v > 0xFF) in[n++] = char(v >> 8);
    in[n++] = char(v);
    char *ip = in, *op = u;
    size_t il = n, ol = sizeof u;
    iconv(iconv_t(cd_), nullptr, nullptr, nullptr, nullptr);
    // One character in, exactly one out.
    if (iconv(iconv_t(cd_), &ip, &il, &op, &ol) == (size_t)-1 || il != 0 || ol != 4) return -1;
    return int32_t(uint8_t(u[0]) | uint8_t(u[1]) << 8 | uint8_t(u[2]) << 16 | uint8_t(u[3]) << 24);
}

}  // namespace charset
