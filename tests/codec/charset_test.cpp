// A charset's codes to Unicode and back through the C library, as Alt+G and
// the status panel use them: each pair both ways, and what has no other side.
#include <gtest/gtest.h>
#include <iconv.h>

#include "charset.h"

namespace {

TEST(Charset, CodesBothWays) {
    struct {
        const char *registry, *encoding;
        int32_t code, cp;
    } pairs[] = {
        {"KSC5601.1987", "0", 0x3021, 0xAC00},  // 가, row 16 cell 1
        {"KSC5601.1987", "0", 0x4751, 0xD55C},  // 한
        {"ksc5601.1987", "0", 0x2121, 0x3000},  // the ideographic space; the registry in any case
        {"ISO8859", "2", 0xA3, 0x141},          // Ł
        {"ISO8859", "1", 0x41, 0x41},
        {"KOI8", "R", 0xC1, 0x430},  // а
        {"BIG5.HKSCS", "0", 0x8840, 0x31C0},  // a Hong Kong code plain Big5 lacks
        {"BIG5.HKSCS", "0", 0xA440, 0x4E00},
        {"GBK", "0", 0xD2BB, 0x4E00},
        {"JISX0201.1976", "0", 0xCE, 0xFF8E},  // a half-width katakana
        {"JISX0201.1976", "0", 0x5C, 0xA5},    // the yen sign where ASCII has its backslash
    };
    for (auto [reg, enc, code, cp] : pairs) {
        SCOPED_TRACE(std::string(reg) + "-" + enc + " " + std::to_string(code));
        EXPECT_EQ(charset::ToUnicode(reg, enc)(code), cp);
        EXPECT_EQ(charset::FromUnicode(reg, enc)(cp), code);
        // The one-off look-ups keep the last charset's converter: each row asks another.
        EXPECT_EQ(charset::unicode_of(reg, enc, code), cp);
        EXPECT_EQ(charset::code_of(reg, enc, cp), code);
    }
    // A converter answers again from what it has kept.
    charset::ToUnicode ks("KSC5601.1987", "0");
    for (int round = 0; round < 2; round++) EXPECT_EQ(ks(0x3021), 0xAC00);
    // A code point the charset lacks, a code it lacks, a charset no one knows.
    EXPECT_EQ(charset::FromUnicode("KSC5601.1987", "0")(0x1F600), -1);
    EXPECT_EQ(charset::FromUnicode("ISO8859", "1")(0x141), -1);
    EXPECT_EQ(charset::ToUnicode("KSC5601.1987", "0")(0x7F7F), -1);
    EXPECT_FALSE(charset::FromUnicode("NOSUCH", "0").known());
    EXPECT_EQ(charset::FromUnicode("NOSUCH", "0")(0x41), -1);
    EXPECT_EQ(charset::unicode_of("NOSUCH", "0", 0x41), -1);
}

// ISO 8859-1 goes without iconv: every answer, both ways, is iconv's own.
TEST(Charset, Latin1AsIconvHasIt) {
    iconv_t to = iconv_open("UTF-32LE", "ISO-8859-1"), from = iconv_open("ISO-8859-1", "UTF-32LE");
    ASSERT_NE(to, (iconv_t)-1);
    ASSERT_NE(from, (iconv_t)-1);
    auto one = [](iconv_t cd, const char* in, size_t n, size_t want) {
        char out[8], *ip = const_cast<char*>(in), *op = out;
        size_t il = n, ol = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &il, &op, &ol) == (size_t)-1 || il != 0 || sizeof out - ol != want) return -1L;
        long v = 0;
        for (size_t k = want; k-- > 0;) v = v << 8 | uint8_t(out[k]);
        return v;
    };
    charset::ToUnicode latin("ISO8859", "1");
    charset::FromUnicode back("ISO8859", "1");
    for (int32_t v : {-1, 0x100, 0x141, 0x20AC, 0x10FFFF}) EXPECT_EQ(latin(v), -1) << v;
    for (int32_t v = 0; v < 0x300; v++) {
        char b = char(v), cp[4] = {char(v), char(v >> 8), 0, 0};
        if (v <= 0xFF) {
            EXPECT_EQ(latin(v), one(to, &b, 1, 4)) << v;
        }
        EXPECT_EQ(back(v), one(from, cp, 4, 1)) << v;
    }
    iconv_close(to);
    iconv_close(from);
}

}  // namespace
