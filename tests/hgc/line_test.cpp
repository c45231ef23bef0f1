// Addresses, pixels, lines and bars of the Hercules driver.
#include "hgc_fixture.h"

namespace {

// Draws pixels, lines and bars twice, with the driver on the current page and with the model in
// ref on a copy, and compares the results; further tests pin masks, colours, bank steps and
// addresses to worked values. Where a whole page is compared, random_page() comes first, model()
// then takes the copy, and same() judges once the drawing is done. The fixed addresses rest on one
// layout: a pixel on screen lies in byte 0x2000 * (y % 4) + 80 * (y / 4) + x / 8.
TEST_F(HgcTest, LinesBarsAndPixelsMatchTheModel) {
    for (int iter = 0; iter < 3000; ++iter) {
        random_page();
        int kind = iter % 4;
        int16_t x = int16_t(rnd(0, 639)), y = int16_t(rnd(0, 399)), c = colour();
        // A column is bounded by the rows left below y, the other shapes by the pixels left to the
        // right of x, so each shape stays on the screen: x = 600 leaves at most 40.
        int16_t len = int16_t(kind == 2 ? size(400 - y) : size(640 - x));
        int16_t h = int16_t(size(400 - y));
        uint8_t* m = model();
        char what[96];
        std::snprintf(what, sizeof what, "kind %d at (%d, %d) len %d h %d colour %d page %04x", kind, x, y,
                      len, h, c, _dispseg);
        switch (kind) {
        case 0: ref::hputpixel(m, x, y, c), HGC_hputpixel(x, y, c); break;
        case 1: ref::hhline(m, x, y, len, c), HGC_hhline(x, y, len, c); break;
        case 2: ref::hvline(m, x, y, len, c), HGC_hvline(x, y, len, c); break;
        case 3: ref::hclrscr(m, x, y, len, h, c), HGC_hclrscr(x, y, len, h, c); break;
        }
        ASSERT_TRUE(same()) << what;
    }
}

TEST_F(HgcTest, GetPixelIsExactlyTheBitWhateverItsNeighbours) {
    for (int iter = 0; iter < 2000; ++iter) {
        random_page();
        int16_t x = int16_t(rnd(0, 639)), y = int16_t(rnd(0, 399));
        ASSERT_EQ(HGC_hgetpixel(x, y), ref::get(screen(), x, y)) << x << "," << y;
    }
    // one pixel set among cleared ones, one cleared among set ones
    screen()[0x2000 + 80] = 0x10;
    EXPECT_EQ(HGC_hgetpixel(3, 5), 1);
    screen()[0x2000 + 80] = 0xEF;
    EXPECT_EQ(HGC_hgetpixel(3, 5), 0);
    EXPECT_EQ(HGC_hgetpixel(2, 5), 1);
}

TEST_F(HgcTest, HorizontalLineMasks) {
    struct Case {
        int16_t x, length;
        std::vector<uint8_t> bytes;  // from the byte of x on, then one untouched byte
    };
    // The leftmost pixel of a byte is its top bit. Length 14 from x = 4 covers pixels 4 to 17: the
    // low four bits of byte 0 (0x0F), all of byte 1, and the top two bits of byte 2 (0xC0).
    const Case cases[] = {
        {3, 2, {0x18, 0x00}},
        {0, 5, {0xF8, 0x00}},
        {4, 14, {0x0F, 0xFF, 0xC0, 0x00}},
        {7, 1, {0x01, 0x00}},
        {1, 7, {0x7F, 0x00}},
        {8, 16, {0xFF, 0xFF, 0x00}},
        {9, 24, {0x7F, 0xFF, 0xFF, 0x80, 0x00}},  // odd start: a byte, then a word
        {5, 3, {0x07, 0x00}},
    };
    for (const Case& k : cases)
        for (int set = 0; set < 2; ++set) {
            uint8_t* fb = screen();
            // The background is the opposite of the colour drawn, so both a missed and an excess
            // pixel show; for colour 0 the expected bytes are the complements.
            std::memset(fb, set ? 0x00 : 0xFF, 0x8000);
            HGC_hhline(k.x, 6, k.length, int16_t(set));
            uint16_t o = uint16_t(0x4000 + 80 + k.x / 8);
            for (size_t i = 0; i < k.bytes.size(); ++i)
                EXPECT_EQ(fb[o + i], set ? k.bytes[i] : uint8_t(~k.bytes[i]))
                    << "x " << k.x << " length " << k.length << " byte " << i << " set " << set;
            EXPECT_EQ(fb[o - 1], set ? 0x00 : 0xFF);
        }
}

TEST_F(HgcTest, ZeroLengthsDrawNothing) {
    for (int16_t x : {0, 1, 3, 7, 8, 13, 632, 639}) {
        random_page();
        // Called only for the copy that same() compares with; nothing is drawn on it, so a single
        // changed bit fails the test.
        model();
        HGC_hhline(x, 17, 0, 1);
        HGC_hvline(x, 17, 0, 1);
        HGC_hclrscr(x, 17, 0, 5, 1);
        HGC_hclrscr(x, 17, 5, 0, 1);
        ASSERT_TRUE(same()) << "x " << x;
    }
}

TEST_F(HgcTest, ColourRules) {
    // lines and bars look at the low byte only, pixels and columns at the word
    struct Case {
        const char* name;
        bool whole_word;
        // Each lambda fixes the position at (10, 10) and the size at one pixel, so the colour is
        // all that varies.
        void (*draw)(int16_t colour);
    };
    const Case cases[] = {
        {"hputpixel", true, [](int16_t c) { HGC_hputpixel(10, 10, c); }},
        {"hvline", true, [](int16_t c) { HGC_hvline(10, 10, 1, c); }},
        {"hhline", false, [](int16_t c) { HGC_hhline(10, 10, 1, c); }},
        {"hclrscr", false, [](int16_t c) { HGC_hclrscr(10, 10, 1, 1, c); }},
    };
    for (const Case& k : cases)
        for (int16_t c : {int16_t(256), int16_t(-256), int16_t(1), int16_t(0)}) {
            // 256 and -256 (0xFF00) have a zero low byte but are not zero as words: they set the
            // pixel in the whole-word calls and clear it in the others.
            bool want = k.whole_word ? c != 0 : (c & 0xFF) != 0;
            // Starting from both pixel values shows that the call really writes, and does not just
            // find the wanted bit there already.
            for (int before = 0; before < 2; ++before) {
                ref::set(screen(), 10, 10, before);
                k.draw(c);
                EXPECT_EQ(ref::get(screen(), 10, 10), want) << k.name << " colour " << c;
            }
        }
}

TEST_F(HgcTest, BankSteps) {
    for (int k : {0, 1, 50, 98}) {
        // From bank 3 the next scan line is in bank 0, one row of 80 bytes further on; k = 98
        // leads to row 99, the last of the 100 rows in a bank.
        uint16_t bank3 = uint16_t(0x6000 + 80 * k), next = uint16_t(80 * (k + 1));
        EXPECT_EQ(HGC_down(bank3), next);
        EXPECT_EQ(HGC_up(next), bank3);
        // Inside a group of four lines a step only adds or takes away 0x2000.
        EXPECT_EQ(HGC_down(uint16_t(80 * k)), uint16_t(0x2000 + 80 * k));
        EXPECT_EQ(HGC_up(uint16_t(0x2000 + 80 * k)), uint16_t(80 * k));
    }
    // a column from scan line 4k + 3 goes on in bank 0 of the next group
    uint8_t* fb = screen();
    std::memset(fb, 0, 0x8000);
    HGC_hvline(0, 4 * 7 + 3, 2, 1);
    EXPECT_EQ(fb[0x6000 + 80 * 7], 0x80);
    EXPECT_EQ(fb[80 * 8], 0x80);
    EXPECT_EQ(HGC_addr(0, 32), 80 * 8);
}

TEST_F(HgcTest, Addresses) {
    struct Case {
        int16_t x, y;
        uint16_t addr;
    };
    // (17, 6) gives 0x4000 for bank 2, 80 for row 1 and 2 for 17 / 8, together 0x4052.
    const Case on_screen[] = {{0, 0, 0}, {8, 1, 0x2001}, {639, 399, 0x6000 + 80 * 99 + 79}, {17, 6, 0x4052}};
    for (const Case& k : on_screen) {
        EXPECT_EQ(HGC_addr(k.x, k.y), k.addr);
        EXPECT_EQ(HGC_iaddr(k.x, k.y), k.addr);
    }
    for (int i = 0; i < 1000; ++i) {
        int16_t x = int16_t(rnd(0, 639)), y = int16_t(rnd(0, 399));
        ASSERT_EQ(HGC_iaddr(x, y), HGC_addr(x, y));
        ASSERT_EQ(HGC_addr(x, y), ref::offset(x, y));
    }
    // off the screen: y divides toward zero, x shifts as a signed value
    const Case signed_cases[] = {{-1, -1, 0xDFFF}, {0, -5, 0xDFB0}, {-9, 0, 0xFFFE}, {0, -4, 0xFFB0}};
    for (const Case& k : signed_cases) EXPECT_EQ(HGC_iaddr(k.x, k.y), k.addr) << k.x << "," << k.y;
}

TEST(FarMem, CopyAndOrHandleOddCountsAndZero) {
    for (uint16_t count : {0, 1, 2, 3, 31, 32}) {
        // The target starts two bytes in, and even 32 bytes end at 34 of 40, so stray writes on
        // either side are seen. A source byte such as 0x50 stays 0x50 when copied and becomes 0x5F
        // when ORed with 0x0F.
        std::vector<uint8_t> dst(40, 0x0F), src(40);
        for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(0x50 + i);
        std::vector<uint8_t> copy = dst, ored = dst;
        farmemcpy(copy.data() + 2, src.data(), count);
        farmemadd(ored.data() + 2, src.data(), count);
        for (size_t i = 0; i < dst.size(); ++i) {
            bool inside = i >= 2 && i < 2u + count;
            EXPECT_EQ(copy[i], inside ? src[i - 2] : 0x0F) << "count " << count << " byte " << i;
            EXPECT_EQ(ored[i], inside ? (src[i - 2] | 0x0F) : 0x0F) << "count " << count << " byte " << i;
        }
    }
}

}  // namespace
