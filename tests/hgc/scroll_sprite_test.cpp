// Scrolling rectangles and drawing clipped sprites with the Hercules driver.
#include "hgc_fixture.h"

namespace {

// Runs the scrolls and the sprite call against the model in ref on random pages, then repeats the
// delicate cases with fixed numbers. The path is the same throughout the comparisons: model()
// copies the page, ref works on the copy, the driver works on the screen, and same() compares
// them. The clip rectangle is shared state: set_clip() must come before a sprite is drawn, since
// the driver call does not receive the rectangle while the model gets its four edges as arguments.
TEST_F(HgcTest, ScrollsMatchTheModel) {
    for (int iter = 0; iter < 2000; ++iter) {
        random_page();
        // Every fifth rectangle is at most 9 pixels wide and so touches one or two byte columns,
        // where the left and right edge masks meet or adjoin.
        int16_t w = int16_t(iter % 5 == 0 ? rnd(1, 9) : size(640)), h = int16_t(size(400));
        int16_t x = int16_t(rnd(0, 640 - w)), y = int16_t(rnd(0, 400 - h));
        // The distance stays below the height. A nonzero first draw picks a short scroll of at
        // most 3 lines, or h - 1 if the rectangle is lower than 4; a zero allows any distance up
        // to h - 1.
        int16_t lines = int16_t(rnd(0, 3) ? rnd(0, h < 4 ? h - 1 : 3) : rnd(0, h - 1));
        bool back = iter % 2;
        uint8_t* m = model();
        if (back) {
            ref::hbackscroll(m, x, y, w, h, lines);
            HGC_hbackscroll(x, y, w, h, lines);
        } else {
            ref::hscroll(m, x, y, w, h, lines);
            HGC_hscroll(x, y, w, h, lines);
        }
        ASSERT_TRUE(same()) << (back ? "hbackscroll " : "hscroll ") << x << "," << y << " " << w << "x" << h
                            << " by " << lines;
    }
}

TEST_F(HgcTest, ScrollEdgeCases) {
    struct Case {
        int16_t x, y, w, h, lines;
    };
    const Case cases[] = {
        {10, 20, 30, 3, 1},                              // two lines move, the last keeps its contents
        {2, 7, 3, 9, 4},                                 // inside one byte column
        {0, 0, 640, 400, 1},                             // the whole screen, across every bank step
        {5, 395, 600, 5, 4},                             // to the bottom line
        {300, 100, 17, 10, 0},                           // no distance: nothing changes
        {300, 100, 17, 10, 10}, {300, 100, 17, 10, 25},  // as far as the height or more: nothing moves
    };
    for (const Case& k : cases)
        for (bool back : {false, true}) {
            // Taken afresh for each direction, because the screen still holds the result of the
            // scroll before.
            uint8_t* m = model();
            if (back) {
                // The model gets the distance capped at the height, the driver the raw value: for
                // height 10 and distance 25 the model scrolls by 10, and the driver must leave the
                // same picture.
                ref::hbackscroll(m, k.x, k.y, k.w, k.h, k.lines < k.h ? k.lines : k.h);
                HGC_hbackscroll(k.x, k.y, k.w, k.h, k.lines);
            } else {
                ref::hscroll(m, k.x, k.y, k.w, k.h, k.lines < k.h ? k.lines : k.h);
                HGC_hscroll(k.x, k.y, k.w, k.h, k.lines);
            }
            EXPECT_TRUE(same()) << (back ? "back " : "") << k.x << "," << k.y << " " << k.w << "x" << k.h
                                << " by " << k.lines;
        }
}

TEST_F(HgcTest, SpritesMatchTheModelClippedOrNot) {
    int clipped = 0;
    for (int iter = 0; iter < 3000; ++iter) {
        random_page();
        int16_t w = int16_t(rnd(1, 40)), h = int16_t(rnd(1, 40));
        // Rows of 12 bits make every second row start in the middle of a stream byte.
        if (iter % 7 == 0) w = 12;
        if (iter % 5 == 0)
            w = int16_t(8 * rnd(1, 5)), h = int16_t(rnd(4, 40));  // rows of whole bytes, as the pointer
        size_t stream = size_t((w * h + 7) / 8);                  // exactly the bits: a read past them shows
        std::vector<uint8_t> image = bytes(stream), mask = bytes(stream);
        // Odd multiples of 13 get a mask of all zeros, even ones all ones: iteration 13 has 0x00,
        // iteration 26 has 0xFF.
        if (iter % 13 == 0) std::fill(mask.begin(), mask.end(), uint8_t(iter % 26 ? 0x00 : 0xFF));
        if (iter % 3 == 0) {
            set_clip(0, 0, 639, 399);
        } else {
            // Right and bottom are drawn from the left and top edges upwards, so the rectangle is
            // never inverted.
            int16_t l = int16_t(rnd(0, 600)), t = int16_t(rnd(0, 380));
            set_clip(l, t, int16_t(rnd(l, 639)), int16_t(rnd(t, 399)));
        }
        int16_t x = int16_t(rnd(0, 639)), y = int16_t(rnd(0, 399));
        // On odd iterations the sprite's corner is moved inside the clip rectangle, so only its
        // right and bottom can be cut; on even ones it may start outside on any side.
        if (iter % 2) x = int16_t(rnd(clip.left, clip.right)), y = int16_t(rnd(clip.top, clip.bottom));
        // Adds 1 when any edge of the sprite lies outside the clip rectangle.
        clipped += x + w - 1 > clip.right || y + h - 1 > clip.bottom || x < clip.left || y < clip.top;
        ref::hputsprite(model(), x, y, w, h, image.data(), mask.data(), clip.left, clip.top, clip.right,
                        clip.bottom);
        HGC_hputsprite(x, y, w, h, image.data(), mask.data());
        ASSERT_TRUE(same()) << "sprite " << w << "x" << h << " at " << x << "," << y << " clip " << clip.left
                            << "," << clip.top << "-" << clip.right << "," << clip.bottom;
    }
    // Guards the mix of cases itself: of 3000 sprites more than 500 must be clipped and more than
    // 500 must be whole, or one path would go nearly untested.
    EXPECT_GT(clipped, 500);
    EXPECT_LT(clipped, 2500);
}

TEST_F(HgcTest, SpriteStreamsRunOnAcrossRows) {
    // 12 wide: row 1 starts at stream bit 12, bit 3 of the second byte
    std::memset(screen(), 0, 0x8000);
    const uint8_t mask[3] = {0xFF, 0xFF, 0xFF};
    const uint8_t image[3] = {0x00, 0x08, 0x00};  // stream bit 12 only
    // Two rows of 12 bits fill exactly 3 bytes. If rows were padded to whole bytes, bit 12 would
    // fall into the padding of row 0 and no pixel would light.
    HGC_hputsprite(16, 8, 12, 2, image, mask);
    EXPECT_EQ(ref::get(screen(), 16, 9), 1);
    int lit = 0;
    for (int y = 8; y < 10; ++y)
        for (int x = 16; x < 28; ++x) lit += ref::get(screen(), x, y);
    EXPECT_EQ(lit, 1);
    // mask 1 with image 0 clears
    std::memset(screen(), 0xFF, 0x8000);
    HGC_hputsprite(16, 8, 12, 2, image, mask);
    EXPECT_EQ(ref::get(screen(), 16, 8), 0);
    EXPECT_EQ(ref::get(screen(), 16, 9), 1);
    // The sprite covers columns 16 to 27, so 15 and 28 are the nearest pixels that must stay set.
    EXPECT_EQ(ref::get(screen(), 15, 8), 1);
    EXPECT_EQ(ref::get(screen(), 28, 8), 1);
}

}  // namespace
