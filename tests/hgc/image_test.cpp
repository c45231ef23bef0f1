// Capturing and drawing image blocks with the Hercules driver. Blocks are
// exactly as long as their rows, so a read or write past them shows under
// the sanitizers.
#include "hgc_fixture.h"

namespace {

struct Rect {
    int16_t x, y, w, h;
};

int rowbytes(int x, int w) { return (x + w - 1) / 8 - x / 8 + 1; }

class HgcImageTest : public HgcTest {
  protected:
    Rect rect() {
        int16_t w = int16_t(size(640)), h = int16_t(size(400));
        if (rnd(0, 3) == 0) w = int16_t(rnd(1, 24));  // the in-byte and two-byte rows
        return {int16_t(rnd(0, 640 - w)), int16_t(rnd(0, 400 - h)), w, h};
    }
    // Device part of a block (offset 4 on), captured by the model.
    std::vector<uint8_t> capture(const Rect& r) {
        std::vector<uint8_t> data(size_t(4 + r.h * rowbytes(r.x, r.w)));
        ref::hgetimage(screen(), r.x, r.y, r.w, r.h, data.data());
        return data;
    }
};

TEST_F(HgcImageTest, CaptureMatchesTheModelAndTouchesNothingElse) {
    for (int iter = 0; iter < 1500; ++iter) {
        random_page();
        Rect r = rect();
        std::vector<uint8_t> want = capture(r);
        std::vector<uint8_t> got(want.size(), 0xEE);
        model();
        HGC_hgetimage(r.x, r.y, r.w, r.h, got.data());
        ASSERT_EQ(got, want) << "rect " << r.x << "," << r.y << " " << r.w << "x" << r.h;
        ASSERT_TRUE(same());
    }
}

TEST_F(HgcImageTest, CapturedPhaseAndRowBytes) {
    struct Case {
        Rect r;
        int phase, n;
    };
    const Case cases[] = {
        {{0, 0, 16, 16}, 0, 2}, {{283, 40, 16, 16}, 3, 3}, {{0, 0, 640, 400}, 0, 80},
        {{7, 9, 1, 1}, 7, 1},   {{7, 9, 2, 1}, 7, 2},      {{100, 100, 401, 101}, 4, 51},
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> data(size_t(4 + k.r.h * k.n));
        HGC_hgetimage(k.r.x, k.r.y, k.r.w, k.r.h, data.data());
        EXPECT_EQ(ref::word(data.data()), k.phase) << k.r.x << "," << k.r.y;
        EXPECT_EQ(ref::word(data.data() + 2), k.n) << k.r.x << "," << k.r.y;
    }
    // The whole screen: 400 rows of 80 bytes (with the library's header, a
    // block of 32008 bytes), in scan-line order, the page's four banks
    // interleaved.
    random_page();
    std::vector<uint8_t> whole(size_t(4 + 400 * 80));
    HGC_hgetimage(0, 0, 640, 400, whole.data());
    for (int y = 0; y < 400; ++y)
        ASSERT_EQ(std::memcmp(whole.data() + 4 + 80 * y, screen() + 0x2000 * (y % 4) + 80 * (y / 4), 80), 0)
            << "row " << y;
}

TEST_F(HgcImageTest, DrawingMatchesTheModelAndRestoresTheBlock) {
    int shifted = 0;
    for (int iter = 0; iter < 3000; ++iter) {
        random_page();
        Rect from = rect();
        std::vector<uint8_t> block = capture(from);
        noise();  // the rows' edge bytes carry pixels that must not be drawn
        int16_t x, y = int16_t(rnd(0, 400 - from.h));
        switch (iter % 3) {
        case 0:  // same phase
            x = int16_t(from.x % 8 + 8 * rnd(0, (640 - from.w - from.x % 8) / 8));
            break;
        case 1:  // back where it came from
            x = from.x, y = from.y;
            break;
        default: x = int16_t(rnd(0, 640 - from.w));
        }
        shifted += x % 8 != from.x % 8;
        const std::vector<uint8_t> before = block;
        ref::hputimage(model(), x, y, from.w, from.h, block.data());
        HGC_hputimage(x, y, from.w, from.h, block.data());
        ASSERT_TRUE(same()) << "block " << from.w << "x" << from.h << " phase " << from.x % 8 << " drawn at "
                            << x << "," << y;
        ASSERT_EQ(block, before) << "block changed, phase " << from.x % 8 << " drawn at " << x;
    }
    EXPECT_GT(shifted, 800);  // most draws take the rotating path
}

TEST_F(HgcImageTest, ShiftsOfTheWorkedCases) {
    struct Case {
        Rect from;
        int16_t x;
    };
    // right by 2 from a row that ends on a byte; left by 5; widths around a byte
    const Case cases[] = {{{0, 0, 16, 16}, 2}, {{285, 3, 16, 16}, 280},  {{5, 1, 3, 2}, 0},
                          {{0, 1, 8, 3}, 7},   {{7, 1, 9, 3}, 0},        {{1, 0, 639, 2}, 0},
                          {{0, 0, 639, 2}, 1}, {{3, 4, 21, 5}, 630 - 21}};
    for (const Case& k : cases) {
        std::vector<uint8_t> block = capture(k.from);
        const std::vector<uint8_t> before = block;
        noise();
        ref::hputimage(model(), k.x, 50, k.from.w, k.from.h, block.data());
        HGC_hputimage(k.x, 50, k.from.w, k.from.h, block.data());
        EXPECT_TRUE(same()) << "from x " << k.from.x << " width " << k.from.w << " to x " << k.x;
        EXPECT_EQ(block, before) << "from x " << k.from.x << " to x " << k.x;
    }
}

TEST_F(HgcImageTest, MalformedBlocksAreNotDrawn) {
    // a file's block whose phase is out of range or whose rows are too short
    struct Case {
        int16_t phase, n, width;
    };
    const Case cases[] = {{8, 3, 16}, {-1, 3, 16}, {0x1234, 3, 16}, {3, 2, 16}, {0, 0, 1}, {0, -1, 8}};
    for (const Case& k : cases) {
        int rows = 4, room = k.n > 0 ? k.n : 1;
        std::vector<uint8_t> block = bytes(size_t(4 + rows * room));
        block[0] = uint8_t(k.phase), block[1] = uint8_t(k.phase >> 8);
        block[2] = uint8_t(k.n), block[3] = uint8_t(k.n >> 8);
        const std::vector<uint8_t> before = block;
        model();
        HGC_hputimage(21, 30, k.width, int16_t(rows), block.data());
        EXPECT_TRUE(same()) << "phase " << k.phase << " n " << k.n;
        EXPECT_EQ(block, before);
    }
}

}  // namespace
