// UTF-8 at every length boundary, and what the decoder refuses; the bytes
// written out by hand. The PSF2 table, the one writer of four-byte UTF-8,
// is checked at the same boundaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats.h"
#include "utf8.h"

namespace {

struct Boundary {
    char32_t cp;
    std::string bytes;
};
const Boundary boundaries[] = {
    {0x0000, std::string(1, '\0')}, {0x007F, "\x7F"},          {0x0080, "\xC2\x80"},
    {0x07FF, "\xDF\xBF"},           {0x0800, "\xE0\xA0\x80"},   {0xD7A3, "\xED\x9E\xA3"},
    {0xFFFF, "\xEF\xBF\xBF"},       {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
};

TEST(Utf8, EncodesAndDecodesEachLengthBoundary) {
    for (const Boundary& b : boundaries) {
        char out[4];
        int n = utf8::encode(b.cp, out);
        EXPECT_EQ(std::string(out, size_t(n)), b.bytes) << std::hex << uint32_t(b.cp);
        size_t at = 0;
        char32_t got = 0;
        ASSERT_TRUE(utf8::decode(b.bytes.data(), b.bytes.size(), &at, &got)) << std::hex << uint32_t(b.cp);
        EXPECT_EQ(got, b.cp);
        EXPECT_EQ(at, b.bytes.size());
    }
}

TEST(Utf8, RefusesBadOverlongCutAndTooLarge) {
    for (std::string bad : {"\x80", "\xBF", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF",
                            "\xF0\x80\x80\x80", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80",
                            "\xC2", "\xE0\xA0", "\xF0\x90\x80", "\xC2\x41", "\xE0\xA0\xC0"}) {
        size_t at = 0;
        char32_t got = 0;
        EXPECT_FALSE(utf8::decode(bad.data(), bad.size(), &at, &got)) << testing::PrintToString(bad);
        EXPECT_EQ(at, 0u);
    }
}

TEST(Utf8, PsfTwoTableHoldsEachBoundary) {
    formats::GlyphSet s;
    s.width = 8;
    s.height = 1;
    s.registry = "ISO10646";
    s.encoding = "1";
    std::string table;
    for (const Boundary& b : boundaries) {
        if (b.cp == 0) continue;  // no glyph for NUL: its table entry would read as a code of 0 all the same
        formats::Glyph g;
        g.bits = {0x80};
        g.code = int32_t(b.cp);
        s.glyphs.push_back(g);
        table += b.bytes + "\xFF";
    }
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(formats::write(s, formats::Format::psf2, {}, &out, &error)) << error;
    std::string bytes(out.begin(), out.end());
    ASSERT_GE(bytes.size(), table.size());
    EXPECT_EQ(bytes.substr(bytes.size() - table.size()), table);
}

}  // namespace
