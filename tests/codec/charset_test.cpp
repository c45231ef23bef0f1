// A charset's codes to Unicode and back through the C library, as Alt+G and
// the status panel use them: each pair both ways, and what has no other side.
#include <gtest/gtest.h>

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

}  // namespace
