// The public image-block and graphics calls: coordinates, refusals, the
// mouse guard around each primitive.
#include <vector>

#include "device_fixture.h"

using devtest::Started;

namespace {
// A window inside the screen, made current.
window_t box;
// Makes box the current window from absolute screen corners, both inclusive. ASSERT_EQ returns
// from this helper only, so if the window is refused _CW stays as it was and the calling test
// still runs on.
void use_box(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    ASSERT_EQ(hsetwindowpxy(&box, left, top, right, bottom, 15, 0, nullptr), 0);
    _CW = &box;
}

int guard_entries;
// Stands in for the check the mouse guard makes on entry. Returning 0 says the pointer is outside
// the area, so the call is counted but no hide follows.
int16_t count_entry() {
    ++guard_entries;
    return 0;
}
}  // namespace

using Rect = Started;

TEST_F(Rect, CalcrectpsizeResolvesAndRefuses) {
    use_box(100, 50, -200, -100);  // 200 x 100 at (100, 50)
    // A far coordinate of zero or more is a corner, and a negative one is a size: start 10 with
    // -16 ends at 10 + 16 - 1 = 25. A negative start is an absolute screen position, so -600 to
    // 639 is 40 wide. In the wrap rows 30000 + 10000 - 1 = 39999 does not fit 16 bits and would
    // turn negative.
    const struct {
        int16_t x1, y1, x2, y2;
        int16_t result, w = 0, h = 0, rx = 0, ry = 0;
    } cases[] = {
        {0, 0, 199, 99, 0, 200, 100, 199, 99},
        {0, 0, 200, 99, -1},  // one past the window's right edge
        {0, 0, 199, 100, -1},
        {10, 10, -16, -16, 0, 16, 16, 25, 25},
        {190, 0, -10, -1, 0, 10, 1, 199, 0},
        {191, 0, -10, -1, -1},
        {100, 0, 99, 5, -1},   // width 0
        {50, 50, 40, 60, -1},  // width -9
        {0, 0, 0, 0, 0, 1, 1, 0, 0},
        {-600, -390, 639, 399, 0, 40, 10, 639, 399},  // absolute: screen limits
        {-600, -390, 640, 399, -1},
        {-630, -390, -10, -10, 0, 10, 10, 639, 399},
        {-631, -390, -10, -10, -1},
        {-10, 5, -20, -20, 0, 20, 20, 29, 24},  // axes decided separately
        {0, 0, -32768, -1, -1},
        {30000, 0, -10000, -1, -1},  // the far edge must not wrap into range
        {0, 30000, -1, -10000, -1},
    };
    for (auto c : cases) {
        // x2 and y2 go in as a corner or a size and come back as the resolved far corner, counted
        // from the same origin as the start point.
        int16_t x2 = c.x2, y2 = c.y2, w = 0, h = 0;
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2);
        ASSERT_EQ(_calcrectpsize(c.x1, c.y1, &x2, &y2, &w, &h), c.result);
        // A refused rectangle promises only its result, so the outputs are not compared.
        if (c.result) continue;
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(x2, c.rx);
        EXPECT_EQ(y2, c.ry);
    }
}

TEST_F(Rect, ImageSizes) {
    // A size is 8 header bytes plus the rows. With two colours a row has room for the worst bit
    // shift, (w + 14) / 8 bytes: 16 pixels need 3, so 8 + 16 * 3 = 56. Sixteen colours take four
    // such planes, 256 take a byte a pixel, and 32768 take two.
    const struct {
        int16_t hmaxcolor, x1, y1, x2, y2;
        int32_t size;
    } cases[] = {
        {1, 0, 0, -16, -16, 56},
        {1, 0, 0, -8, -16, 40},
        {1, 0, 0, -1, -1, 9},
        {1, 100, 100, 500, 150, 8 + 51 * 51},
        {1, 0, 0, -300, -300, 11708},
        {1, 0, 0, -640, -400, 32408},
        {15, 0, 0, -16, -16, 8 + 16 * 4 * 3},
        {255, 0, 0, -16, -16, 8 + 16 * 16},
        {32767, 0, 0, -16, -16, 8 + 16 * 32},
        {3, 0, 0, -16, -16, -21},
        {1, 0, 0, -641, -1, -21},
        {1, 5, 5, 4, 4, -21},
    };
    for (auto c : cases) {
        _hmaxcolor = c.hmaxcolor;
        // Cleared for each case so that a -21 from an earlier refusal can't be taken for this
        // one's.
        _errorcode = 0;
        EXPECT_EQ(himagesize(c.x1, c.y1, c.x2, c.y2), c.size)
            << "colours " << c.hmaxcolor << " " << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
        EXPECT_EQ(_errorcode, c.size < 0 ? -21 : 0);
    }
}

using Image = Started;

TEST_F(Image, HeaderOfACapturedBlock) {
    // The phase is x % 8 and n the bytes a row really spans: x 283 gives phase 3, and (3 + 16 + 7)
    // / 8 = 3 bytes.
    const struct {
        int16_t x, w, h, phase, n;
    } cases[] = {{0, 16, 16, 0, 2}, {283, 16, 16, 3, 3}, {0, 640, 400, 0, 80}, {7, 2, 1, 7, 2}};
    for (auto c : cases) {
        // himagesize allows for the worst phase, so the buffer may be longer than the capture. The
        // 0xEE filler shows any write past the bytes used, as at 640 x 400, where 32008 of 32408
        // are filled.
        std::vector<uint8_t> block(size_t(himagesize(0, 0, int16_t(-c.w), int16_t(-c.h))), 0xEE);
        ASSERT_EQ(hgetimage(c.x, 0, int16_t(-c.w), int16_t(-c.h), block.data()), 0);
        auto word = [&](int o) { return int16_t(block[o] | block[o + 1] << 8); };
        EXPECT_EQ(word(0), c.w);
        EXPECT_EQ(word(2), c.h);
        EXPECT_EQ(word(4), c.phase) << "x " << c.x;
        EXPECT_EQ(word(6), c.n) << "x " << c.x;
        size_t used = 8 + size_t(c.h) * size_t(c.n);
        for (size_t i = used; i < block.size(); ++i) ASSERT_EQ(block[i], 0xEE) << "byte " << i;
    }
}

TEST_F(Image, RefusedRectanglesTouchNothing) {
    std::vector<uint8_t> block(64, 0xEE);
    EXPECT_EQ(hgetimage(100, 0, 99, 10, block.data()), -21);  // width 0
    EXPECT_EQ(_errorcode, -21);
    // The far edge would be 630 + 11 - 1 = 640, one past the screen.
    EXPECT_EQ(hgetimage(630, 0, -11, -1, block.data()), -21);
    for (uint8_t b : block) ASSERT_EQ(b, 0xEE);

    ASSERT_EQ(hgetimage(0, 0, -16, -16, block.data()), 0);
    // The block was captured from a clear screen, so on this full one even a partly drawn block
    // would lower the count.
    hsolidbarpxy(0, 0, 639, 399, 1);
    _errorcode = 0;
    EXPECT_EQ(hputimage(625, 0, block.data()), -21);  // one pixel past the right edge
    EXPECT_EQ(hputimage(0, 385, block.data()), -21);
    EXPECT_EQ(_errorcode, -21);
    EXPECT_EQ(count_set(0, 0, 639, 399), 640 * 400);
    // 624 + 15 = 639 and 384 + 15 = 399, the last position that fits.
    EXPECT_EQ(hputimage(624, 384, block.data()), 0);
    EXPECT_EQ(count_set(624, 384, 639, 399), 0);
}

TEST_F(Image, EmptyBlockHeaderIsRefused) {
    // A damaged block of width or height 0 holds no pixels to draw.
    hsolidbarpxy(0, 0, 639, 399, 1);
    for (auto wh : {std::pair<int, int>{0, 4}, {4, 0}, {-3, 4}, {4, -32768}}) {
        // Width and height are stored low byte first, followed by phase 0 and one byte a row, so
        // only the width or height can be the cause of the refusal.
        uint8_t block[64] = {uint8_t(wh.first),
                             uint8_t(wh.first >> 8),
                             uint8_t(wh.second),
                             uint8_t(wh.second >> 8),
                             0,
                             0,
                             1,
                             0};
        _errorcode = 0;
        EXPECT_EQ(hputimage(0, 0, block), -21) << wh.first << " x " << wh.second;
        EXPECT_EQ(_errorcode, -21);
    }
    EXPECT_EQ(count_set(0, 0, 639, 399), 640 * 400);
}

TEST_F(Image, WindowRelativeAndAbsolutePositions) {
    use_box(200, 100, -100, -100);
    hsolidbarpxy(0, 0, -8, -8, 1);  // window (0, 0) is screen (200, 100)
    std::vector<uint8_t> block(size_t(himagesize(0, 0, -8, -8)));
    // Negative starts are absolute, so this reads the bar at screen (200, 100) although the window
    // begins there too.
    ASSERT_EQ(hgetimage(-200, -100, -8, -8, block.data()), 0);
    // Each axis picks its own origin: -3 is screen column 3, while 10 counts from the window's
    // top, 100 + 10 = 110.
    ASSERT_EQ(hputimage(-3, 10, block.data()), 0);  // screen (3, 110)
    EXPECT_EQ(count_set(3, 110, 10, 117), 64);
    // 64 pixels of the bar and 64 of its copy, with nothing drawn elsewhere.
    EXPECT_EQ(count_set(0, 100, 639, 399), 128);
}

using Graphics = Started;

TEST_F(Graphics, PointsAndLinesFollowTheCoordinateConvention) {
    use_box(100, 20, 199, 119);
    // Any colour given as 15 is stored as a single set bit here, which is why hgetpixel gives back
    // 1.
    hputpixel(10, 10, 15);
    EXPECT_EQ(pixel(110, 30), 1);
    hputpixel(-10, 10, 15);
    EXPECT_EQ(pixel(10, 30), 1);
    EXPECT_EQ(hgetpixel(10, 10), 1);
    EXPECT_EQ(hgetpixel(-10, -30), 1);
    EXPECT_EQ(hgetpixel(11, 10), 0);
    EXPECT_EQ(count_set(0, 0, 639, 399), 2);

    hhline(90, 0, 50, 1);  // runs 40 pixels past the window: drawn in full
    EXPECT_EQ(count_set(190, 20, 239, 20), 50);
    // Rows 20 + 90 = 110 to 139, though the window ends at 119: lines are not clipped to it.
    hvline(0, 90, 30, 1);
    EXPECT_EQ(count_set(100, 110, 100, 139), 30);
    hvline(0, 90, 30, 0);
    EXPECT_EQ(count_set(100, 110, 100, 139), 0);
}

TEST_F(Graphics, EmptyLinesDrawNothingAndSkipTheGuard) {
    // The same settings let the guard run in GuardRectangleIsTheAbsoluteAreaDrawn, so a count of
    // zero here is due to the length alone. For lines a negative length is not a size.
    _mouhiddenlevel = 0;
    mou__checkinhidarea0p = count_entry;
    guard_entries = 0;
    for (int16_t len : {0, -5, -32768}) {
        hhline(10, 10, len, 1);
        hvline(10, 10, len, 1);
    }
    EXPECT_EQ(guard_entries, 0);
    EXPECT_EQ(count_set(0, 0, 639, 399), 0);
}

TEST_F(Graphics, GuardRectangleIsTheAbsoluteAreaDrawn) {
    use_box(100, 20, 199, 119);
    _mouhiddenlevel = 0;
    mou__checkinhidarea0p = count_entry;
    guard_entries = 0;
    // A copy of the guard's area taken after each call: the in-use flag, then left, top, right and
    // bottom.
    int16_t seen[5];
    auto area = [&] { memcpy(seen, _mouhidarea0, sizeof seen); };
    const struct {
        void (*draw)(void);
        int16_t l, t, r, b;
    } cases[] = {
        {[] { hputpixel(1, 2, 1); }, 101, 22, 101, 22},
        {[] { hgetpixel(-1, 2); }, 1, 22, 1, 22},
        {[] { hhline(0, 0, 30, 1); }, 100, 20, 129, 20},
        {[] { hvline(0, 0, 30, 1); }, 100, 20, 100, 49},
        {[] { hsolidbarpxy(5, 5, 14, 24, 1); }, 105, 25, 114, 44},
        {[] {
             static const uint8_t px[2] = {0xFF, 0xFF};
             hputsprite(0, 0, -4, -4, px, px);
         },
         100, 20, 103, 23},
    };
    int expect = 0;
    for (auto c : cases) {
        c.draw();
        area();
        ++expect;
        EXPECT_EQ(guard_entries, expect);
        EXPECT_EQ(seen[0], 0) << "the guard was left again";
        EXPECT_EQ(seen[1], c.l);
        EXPECT_EQ(seen[2], c.t);
        EXPECT_EQ(seen[3], c.r);
        EXPECT_EQ(seen[4], c.b);
    }
    // Zero means no entry was nested and no exit lacked its entry.
    EXPECT_EQ(_moureentrancecnt, 0);
}

TEST_F(Graphics, BarsFillTheWindowOrAreRefusedWhole) {
    use_box(100, 50, 299, 149);
    EXPECT_EQ(hsolidbarpxy(0, 0, 199, 99, 15), 0);
    EXPECT_EQ(count_set(0, 0, 639, 399), 200 * 100);
    _errorcode = 0;
    // Column 200 is one past a 200-pixel window. Drawing in colour 0 would clear pixels, so the
    // unchanged count below shows that nothing was clipped and drawn.
    EXPECT_EQ(hsolidbarpxy(0, 0, 200, 99, 0), -21);
    EXPECT_EQ(_errorcode, -21);
    EXPECT_EQ(hsolidbarpxy(50, 50, 40, 60, 0), -21);  // w = -9
    EXPECT_EQ(count_set(0, 0, 639, 399), 200 * 100);

    _CW = &_defwin;
    EXPECT_EQ(hsolidbarpxy(0, 0, 639, 399, 15), 0);
    // Both corners are inclusive, so each side is 610 - 270 + 1 = 341 pixels.
    EXPECT_EQ(hsolidbarpxy(270, 30, 610, 370, 0), 0);
    EXPECT_EQ(count_set(0, 0, 639, 399), 640 * 400 - 341 * 341);
    EXPECT_EQ(count_set(270, 30, 610, 370), 0);
}

TEST_F(Graphics, SpritesAreRefusedWhenTheirCornerLeavesTheWindow) {
    use_box(100, 50, 299, 149);
    static const uint8_t image[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // 184 + 16 - 1 = 199 and 84 + 16 - 1 = 99, the window's last column and row. One step further
    // on either axis is refused.
    EXPECT_EQ(hputsprite(184, 84, -16, -16, image, image), 0);
    EXPECT_EQ(count_set(284, 134, 299, 149), 256);
    EXPECT_EQ(hputsprite(185, 84, -16, -16, image, image), -21);
    EXPECT_EQ(hputsprite(184, 85, -16, -16, image, image), -21);
    EXPECT_EQ(_errorcode, -21);
    EXPECT_EQ(count_set(0, 0, 639, 399), 256);
}
