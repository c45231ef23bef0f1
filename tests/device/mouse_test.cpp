// The mouse driver on int 33h and the guard over it: whatever the library
// draws with the pointer shown, the screen without the pointer is the one
// drawn with no mouse at all.
#include <cstring>
#include <random>
#include <vector>

#include "device_fixture.h"

namespace {

using devtest::Started;

uint16_t call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, REGS* out = nullptr) {
    REGS r{};
    r.x.ax = ax;
    r.x.bx = bx;
    r.x.cx = cx;
    r.x.dx = dx;
    int86(0x33, &r, &r);
    if (out) *out = r;
    return r.x.ax;
}

void deliver_all() {
    while (pc::mouse_deliver()) {}
}

std::vector<uint8_t> page() { return std::vector<uint8_t>(MK_FP(_dispseg, 0), MK_FP(_dispseg, 0) + 0x8000); }

int pixel_of(const std::vector<uint8_t>& p, int x, int y) {
    return (p[0x2000 * (y % 4) + 80 * (y / 4) + x / 8] >> (7 - x % 8)) & 1;
}

using Driver = Started;

TEST_F(Driver, CountersPositionWheelAndRanges) {
    REGS r;
    EXPECT_EQ(call(0, 0, 0, 0, &r), 0xFFFF);
    EXPECT_EQ(r.x.bx, 3);
    pc::mouse_move(100, 50);
    pc::mouse_button(0, true);
    pc::mouse_move(120, 60);
    pc::mouse_button(0, false);
    pc::mouse_button(1, true);
    pc::mouse_wheel(3);
    pc::mouse_wheel(-1);
    deliver_all();
    call(3, 0, 0, 0, &r);
    EXPECT_EQ(r.x.bx, 2) << "right held, left let go";
    EXPECT_EQ(r.x.cx, 120);
    EXPECT_EQ(r.x.dx, 60);
    call(5, 0, 0, 0, &r);
    EXPECT_EQ(r.x.bx, 1);
    EXPECT_EQ(r.x.cx, 100) << "where the press was";
    call(6, 0, 0, 0, &r);
    EXPECT_EQ(r.x.bx, 1);
    EXPECT_EQ(r.x.cx, 120);
    call(5, 0, 0, 0, &r);
    EXPECT_EQ(r.x.bx, 0) << "a read clears the counter";
    call(5, 0xFFFF, 0, 0, &r);
    EXPECT_EQ(int16_t(r.x.bx), 2);
    call(5, 0xFFFF, 0, 0, &r);
    EXPECT_EQ(r.x.bx, 0);
    call(0x0B, 0, 0, 0, &r);
    EXPECT_EQ(int16_t(r.x.cx), 120 - 320);
    EXPECT_EQ(int16_t(r.x.dx), 2 * (60 - 200));
    // A range keeps the pointer inside it, and a move past the screen stops at its edge.
    call(7, 0, 200, 150);
    call(3, 0, 0, 0, &r);
    EXPECT_EQ(r.x.cx, 150);
    call(7, 0, 0, 639);
    pc::mouse_move(5000, -7);
    deliver_all();
    call(3, 0, 0, 0, &r);
    EXPECT_EQ(r.x.cx, 639);
    EXPECT_EQ(r.x.dx, 0);
    EXPECT_EQ(call(0x11), 0x574D);
}

TEST_F(Driver, ShowAndHideNestAndPutTheScreenBack) {
    hsolidbarpxy(0, 0, 639, 399, 0);
    hsolidbarpxy(300, 180, 360, 230, 1);
    std::vector<uint8_t> before = page();
    ASSERT_EQ(hmouseinit(), 1);
    EXPECT_FALSE(pc::mouse_state().drawn);
    hmouseshow();
    EXPECT_TRUE(pc::mouse_state().drawn);
    EXPECT_NE(page(), before) << "the pointer is drawn into the page";
    hmousehide();
    hmousehide();
    EXPECT_EQ(page(), before);
    hmouseshow();
    EXPECT_FALSE(pc::mouse_state().drawn) << "two hides need two shows";
    hmouseshow();
    EXPECT_TRUE(pc::mouse_state().drawn);
    // Moves at the very edges are drawn clipped and taken back whole.
    for (auto [x, y] : {std::pair{639, 399}, {0, 0}, {633, 2}, {3, 390}}) {
        pc::mouse_move(x, y);
        deliver_all();
        hmousehide();
        EXPECT_EQ(page(), before) << x << "," << y;
        hmouseshow();
    }
}

// Random drawing calls, the pointer shown and moving between them, against
// the same calls with no mouse: after each call the page with the pointer
// hidden is the plain one, the two differ only under the pointer, and
// reading the screen never sees the pointer.
struct Draw {
    int kind, x, y, w, h, c;
};

class GuardProperty : public Started {
  protected:
    std::vector<uint8_t> block = std::vector<uint8_t>(8 + 64 * 10);
    const char* text = "Mouse 한글 guard"_jh;

    // One call; what it read of the screen, for comparing.
    long run(const Draw& d) {
        switch (d.kind) {
        case 0: hputpixel(d.x, d.y, d.c); break;
        case 1: hhline(d.x, d.y, d.w, d.c); break;
        case 2: hvline(d.x, d.y, d.h, d.c); break;
        case 3: hsolidbarpxy(d.x, d.y, -d.w, -d.h, d.c); break;
        case 4: {
            static const uint8_t img[32] = {0xF0, 0x0F, 0xAA, 0x55, 0xFF, 0x00, 0x81, 0x18,
                                            0x3C, 0xC3, 0x66, 0x99, 0x0F, 0xF0, 0x55, 0xAA};
            static const uint8_t mask[32] = {0xFF, 0xFF, 0xF0, 0x0F, 0xFF, 0xFF, 0x0F, 0xF0,
                                             0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0x55, 0xFF, 0xFF};
            hputsprite(d.x, d.y, -16, -8, img, mask);
            break;
        }
        case 5: {
            // The block's pixels, not the bytes: its edge bytes carry what
            // was beside the rectangle.
            hgetimage(d.x, d.y, -d.w, -d.h, block.data());
            int phase = block[4] | block[5] << 8, n = block[6] | block[7] << 8;
            unsigned long sum = 0;
            for (int r = 0; r < d.h; ++r)
                for (int i = 0; i < d.w; ++i)
                    sum = sum * 31 + ((block[8 + r * n + (phase + i) / 8] >> (7 - (phase + i) % 8)) & 1);
            return long(sum % 1000000007);
        }
        case 6: hputimage(d.x, d.y, block.data()); break;
        case 7: return hgetpixel(d.x, d.y);
        case 8: hprintfpxy(d.x, d.y, "%s", text); break;
        case 9: {
            // Enlarged text covers more than its 16 x 16 cells.
            hputfont_t* hf = _CW->hputfont;
            hputfont_t* ef = _CW->eputfont;
            _CW->hputfont = &_hputfont16nx16m;
            _CW->eputfont = &_hputfont8nx16m;
            hsetenlarge(2, 3);
            hputspxy(d.x, d.y, "가A"_jh);
            hsetenlarge(1, 1);
            _CW->hputfont = hf;
            _CW->eputfont = ef;
            break;
        }
        }
        return 0;
    }

    static std::vector<Draw> script(unsigned seed, int n) {
        std::mt19937 rng(seed);
        auto r = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        std::vector<Draw> out;
        for (int i = 0; i < n; ++i) {
            Draw d{r(0, 9), 0, 0, r(1, 64), r(1, 64), r(0, 1)};
            d.x = r(0, 639 - (d.kind == 9 ? 48 : d.kind == 8 ? 128 : d.w));
            d.y = r(0, 399 - (d.kind == 9 ? 48 : d.h));
            if (d.kind == 4) d.x = std::min(d.x, 623), d.y = std::min(d.y, 391);
            out.push_back(d);
        }
        return out;
    }
};

TEST_F(GuardProperty, NoCallLeavesThePointerBehind) {
    ASSERT_TRUE(libstart::register_host_fonts());
    const std::vector<Draw> calls = script(24, 600);
    // The plain run first.
    std::vector<std::vector<uint8_t>> plain;
    std::vector<long> reads;
    hsolidbarpxy(0, 0, 639, 399, 0);
    hgetimage(0, 0, -64, -64, block.data());
    for (const Draw& d : calls) {
        reads.push_back(run(d));
        plain.push_back(page());
    }
    // Again from a fresh start (text leaves its active point behind), with
    // the pointer shown and moving near the drawing.
    boot();
    devtest::start_library();
    ASSERT_TRUE(libstart::register_host_fonts());
    hsolidbarpxy(0, 0, 639, 399, 0);
    hgetimage(0, 0, -64, -64, block.data());
    ASSERT_EQ(hmouseinit(), 1);
    hmouseshow();
    std::mt19937 rng(7);
    for (size_t i = 0; i < calls.size(); ++i) {
        const Draw& d = calls[i];
        int mx = std::clamp(d.x + int(rng() % 80) - 40, 0, 639), my = std::clamp(d.y + int(rng() % 80) - 40, 0, 399);
        pc::mouse_move(mx, my);
        deliver_all();
        EXPECT_EQ(run(d), reads[i]) << "call " << i << " (kind " << d.kind << " at " << d.x << "," << d.y << " " << d.w << "x" << d.h << ") read the pointer at " << mx << "," << my;
        std::vector<uint8_t> shown = page();
        for (int y = 0; y < 400; y += 1)
            for (int x = 0; x < 640; ++x)
                if (pixel_of(shown, x, y) != pixel_of(plain[i], x, y) &&
                    !(x >= mx && x < mx + 16 && y >= my && y < my + 16)) {
                    ADD_FAILURE() << "call " << i << " (kind " << d.kind << "): pixel " << x << "," << y
                                  << " differs away from the pointer at " << mx << "," << my;
                    return;
                }
        hmousehide();
        ASSERT_EQ(page(), plain[i]) << "call " << i << " (kind " << d.kind << " at " << d.x << "," << d.y << " "
                                    << d.w << "x" << d.h << ") left pointer pixels, pointer at " << mx << "," << my;
        hmouseshow();
    }
}

}  // namespace
