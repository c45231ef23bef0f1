// Single-byte characters, the public character calls, attributes and
// enlargement, through the recording connector.
#include "output_fixture.h"

using namespace outtest;

namespace {

// Each glyph's 16 rows repeat one byte that identifies it: glyph 0x41 of eng is sixteen 0x41
// bytes. AUX is not installed here, so a test that needs it sets it itself.
class Latin : public Output {
  protected:
    // 2048 bytes are 128 glyphs of 16 rows; aux holds 94, for codes 0x21 to 0x7E. The aux and egr
    // row values overlap from 0xA0 up, so only the source pointer tells those two fonts apart.
    uint8_t eng[2048], egr[2048], aux[94 * 16];
    void SetUp() override {
        Output::SetUp();
        record();
        for (int k = 0; k < 2048; ++k) eng[k] = uint8_t(k / 16), egr[k] = uint8_t(0x80 + k / 16);
        for (int k = 0; k < 94 * 16; ++k) aux[k] = uint8_t(0xA0 + k / 16);
        _CW->ENG = eng;
        _CW->EGR = egr;
    }
};

std::vector<std::vector<int>> putch_calls;
// The window argument is dropped. The list is global and outlives a test, so each user clears it
// first.
void putch(window_t*, uint8_t code, int16_t x, int16_t y) { putch_calls.push_back({code, x, y}); }
// The 0 returned here is what turns the missing-font result of -1 into success.
int16_t nocode(uint8_t, uint8_t, uint8_t* glyph, int16_t w, int16_t h) {
    for (int k = 0; k < w * h / 8; ++k) glyph[k] = 0x3C;
    return 0;
}
std::vector<int> order;
// Each N gives a distinct function, so a slot's number shows up in order when that slot runs.
template <int N>
void mark(uint8_t*) {
    order.push_back(N);
}

}  // namespace

TEST_F(Latin, FontOfEachByte) {
    struct Case {
        uint8_t code;
        bool aux;
        const uint8_t* glyph;
    } cases[] = {
        {0x41, false, eng + 0x41 * 16},
        {0x41, true, aux + 0x20 * 16},
        {0x21, true, aux},
        {0x7E, true, aux + 93 * 16},
        {0x20, true, eng + 0x20 * 16},
        {0x7F, true, eng + 0x7F * 16},
        {0x00, true, eng},
        {0xB3, false, egr + 0x33 * 16},
        {0xFF, true, egr + 0x7F * 16},
    };
    for (const Case& c : cases) {
        drawn8.clear();
        // With aux installed, 0x41 takes glyph 0x41 - 0x21 = 0x20 from it. The bytes 0x20, 0x7F
        // and 0x00 lie outside its range and still come from eng, and upper-half bytes come from
        // egr.
        _CW->AUX = c.aux ? aux : nullptr;
        ASSERT_EQ(_eputch8x16(c.code, 10, 20), 0);
        ASSERT_EQ(drawn8.size(), 1u);
        // no attributes: straight from the font, no copy
        EXPECT_EQ(drawn8[0].src, c.glyph) << std::hex << int(c.code);
    }
}

TEST_F(Latin, MissingFontsAndTheHook) {
    _CW->ENG = nullptr;
    _CW->EGR = nullptr;
    EXPECT_EQ(_eputch8x16(0x41, 0, 0), -1);
    EXPECT_EQ(_eputch8x16(0xB3, 0, 0), -1);
    EXPECT_TRUE(drawn8.empty());
    _hooknocode = nocode;
    EXPECT_EQ(_eputch8x16(0x41, 0, 0), 0);
    // The hook's glyph goes through the attributes too: 0x3C inverted is 0xC3.
    hsetreverse(1);
    EXPECT_EQ(_eputch8x16(0x41, 0, 0), 0);
    ASSERT_EQ(drawn8.size(), 2u);
    EXPECT_EQ(drawn8[0].glyph, std::vector<uint8_t>(16, 0x3C));
    EXPECT_EQ(drawn8[1].glyph, std::vector<uint8_t>(16, 0xC3));
}

TEST_F(Latin, PublicCallsConvertCoordinates) {
    window_t w;
    hsetwindowpxy(&w, 200, 100, 400, 300, 15, 0, nullptr);
    w.ENG = eng;
    w.eputfont = &rec8;
    w.hputfont = &rec16;
    w.HGR = eng;  // any 4096 bytes
    _CW = &w;
    _hookputch = putch;
    putch_calls.clear();
    // A negative coordinate is absolute and a positive one counts from the window's corner at
    // (200, 100): -100 becomes 100, and 5 becomes 105.
    EXPECT_EQ(_eputchpxy(0x41, -100, 5), 0);
    EXPECT_EQ(_eputchpxy(0x41, 3, -7), 0);
    // The hook sees a two-byte code as two calls, the second byte 8 pixels to the right: 201, then
    // 209.
    EXPECT_EQ(_hputchpxy(0xD4, 0x80, 1, 2), 0);
    // The failed call leaves no entry in the hook's list, which ends at four.
    EXPECT_EQ(_eputchpxy(0xB3, 0, 0), -1);  // this window has no EGR
    // w is local, so the current window must not stay pointed at it.
    _CW = &_defwin;
    EXPECT_EQ(putch_calls, (std::vector<std::vector<int>>{
                               {0x41, 100, 105}, {0x41, 203, 7}, {0xD4, 201, 102}, {0x80, 209, 102}}));
}

TEST_F(Latin, PutchHookGetsTheByteAsPassed) {
    _hookputch = putch;
    putch_calls.clear();
    // Even with aux in use the hook gets 0x41, not the glyph index 0x20.
    _CW->AUX = aux;
    _eputch8x16(0xB3, 1, 2);
    _eputch8x16(0x41, 3, 4);
    EXPECT_EQ(putch_calls, (std::vector<std::vector<int>>{{0xB3, 1, 2}, {0x41, 3, 4}}));
}

TEST_F(Latin, Reverse) {
    std::vector<uint8_t> before(eng, eng + 2048);
    hsetreverse(1);
    ASSERT_EQ(_eputch8x16(0x41, 0, 0), 0);
    EXPECT_EQ(drawn8[0].glyph, std::vector<uint8_t>(16, uint8_t(~0x41)));
    EXPECT_EQ(std::vector<uint8_t>(eng, eng + 2048), before);  // the font stays
    uint8_t hgr[4096] = {};
    // Byte 32 starts the second 32-byte glyph, the one 0xD4 0x81 selects; 0x81 inverts to 0x7E and
    // the zero bytes to 0xFF.
    hgr[32] = 0x81;
    _CW->HGR = hgr;
    ASSERT_EQ(_hputch16x16(0xD4, 0x81, 0, 0), 0);
    std::vector<uint8_t> want(32, 0xFF);
    want[0] = 0x7E;
    EXPECT_EQ(drawn16[0].glyph, want);
    EXPECT_EQ(hgr[32], 0x81);

    // off again: the copying path, the same picture as normal output
    hsetreverse(0);
    EXPECT_EQ(_CW->isnormattr, FALSE);
    ASSERT_EQ(_eputch8x16(0x41, 0, 0), 0);
    EXPECT_EQ(drawn8[1].glyph, std::vector<uint8_t>(16, 0x41));
    EXPECT_NE(drawn8[1].src, eng + 0x41 * 16);
}

TEST_F(Latin, ReverseState) {
    // Values other than 0 and 1, here 2 and -7, only ask for the current state.
    EXPECT_EQ(hsetreverse(2), 0);
    hsetreverse(1);
    EXPECT_EQ(hsetreverse(2), 1);
    EXPECT_EQ(_CW->lastattr, TRUE);
    EXPECT_EQ(isreverse(), 1);
    hnormattr();
    EXPECT_EQ(hsetreverse(-7), 0);
    EXPECT_EQ(_CW->lastattr, FALSE);
    _CW->engattr.reverse = _makereverse8x16;  // only the 16 x 16 table counts
    EXPECT_EQ(isreverse(), 0);
    _CW->hanattr.reverse = _makereverse16x16;  // set by hand: asking records it
    EXPECT_EQ(hsetreverse(2), 1);
    EXPECT_EQ(_CW->lastattr, TRUE);
}

TEST_F(Latin, AttributesRunInSlotOrder) {
    attrfuncp_t all = {mark<0>, mark<1>, mark<2>, mark<3>, mark<4>, mark<5>, mark<6>, mark<7>, mark<8>};
    _CW->isnormattr = FALSE;
    _CW->engattr = all;
    _CW->hanattr = all;
    // threed is the slot holding mark<2>, so the second run below skips 2 and keeps the rest in
    // order.
    _CW->hanattr.threed = nullptr;
    order.clear();
    _eputch8x16('x', 0, 0);
    _hputch16x16(0x84, 0x41, 0, 0);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 3, 4, 5, 6, 7, 8}));
    // with isnormattr the tables are not consulted at all
    _CW->isnormattr = TRUE;
    order.clear();
    _eputch8x16('x', 0, 0);
    EXPECT_TRUE(order.empty());
}

TEST_F(Latin, Enlarge) {
    // Zero or a negative factor leaves that direction as it was: 8 * 2 = 16 across survives the
    // second call, which sets 16 * 3 = 48 down.
    hsetenlarge(2, 0);
    EXPECT_EQ(_CW->charspace, 16);
    EXPECT_EQ(_CW->linespace, 16);
    EXPECT_EQ(_xmag, 2);
    EXPECT_EQ(_ymag, 1);
    hsetenlarge(-1, 3);
    EXPECT_EQ(_CW->charspace, 16);
    EXPECT_EQ(_CW->linespace, 48);
    EXPECT_EQ(_xmag, 2);
    EXPECT_EQ(_ymag, 3);
    // the drawing slots stay the plain ones
    EXPECT_EQ(_CW->hputfont, &rec16);
}
