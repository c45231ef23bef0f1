// The clock's ticks, and screenshots read back.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "machine_fixture.h"

namespace {

using Clock = MachineTest;

TEST_F(Clock, VirtualTicksAtEighteenPointTwo) {
    EXPECT_EQ(biosclock(), 0);
    EXPECT_DOUBLE_EQ(pc::clock_ms(), pc::poll_step_ms);  // a read is a poll point
    // Takes off the time already used by the reads above, so the clock stands at 10000 ms: 10 s at
    // 18.2 ticks a second is 182.
    pc::clock_advance_ms(10000 - pc::clock_ms());
    EXPECT_EQ(biosclock(), 182);
    pc::clock_advance_ms(-5);  // never backwards
    EXPECT_EQ(biosclock(), 182);
    // A blink phase of 6 ticks is about a third of a second of reads.
    pc::reset(pc::Config{});
    long t0 = biosclock();
    int reads = 0;
    while (biosclock() - t0 < 6) ++reads;
    // 6000 / CLK_TCK is the length of six ticks in milliseconds, about 330, so the count expects a
    // read to move the clock by 1 ms.
    EXPECT_NEAR(reads, 6000 / CLK_TCK, 2);
}

TEST_F(Clock, HostClockRuns) {
    pc::Config c;
    c.clock = pc::ClockMode::host;
    pc::reset(c);
    double t0 = pc::clock_ms();
    pc::clock_advance_ms(1000);  // shifts the host clock forward
    // Real time keeps running between the calls, so only lower bounds hold. One second is 18.2
    // ticks, hence at least 18 below.
    EXPECT_GE(pc::clock_ms() - t0, 1000);
    EXPECT_GE(biosclock(), 18);
}

TEST(Png, ShotReadsBackAsThePhosphorOnBlack) {
    std::vector<uint8_t> bm(pc::screen_w * pc::screen_h, 0);
    for (int x = 0; x < pc::screen_w; ++x) bm[7 * pc::screen_w + x] = 1;  // one lit line
    // The very last pixel, so a picture cut short or shifted shows up.
    bm[399 * pc::screen_w + 639] = 1;
    auto path = std::filesystem::temp_directory_path() / "glyphed_png_test.png";
    for (pc::Phosphor ph : {pc::Phosphor::white, pc::Phosphor::green, pc::Phosphor::amber}) {
        ASSERT_TRUE(pc::write_png(path.string(), bm.data(), ph));
        png_image img{};
        img.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&img, path.c_str()));
        // Set after the header is read and before PNG_IMAGE_SIZE, which depends on it: 640 x 400 x
        // 3 = 768000 bytes.
        img.format = PNG_FORMAT_RGB;
        ASSERT_EQ(img.width, 640u);
        ASSERT_EQ(img.height, 400u);
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
        ASSERT_TRUE(png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr));
        uint32_t lit = pc::phosphor_rgb(ph);
        auto at = [&](int x, int y) {
            const uint8_t* p = &rgb[(size_t(y) * 640 + x) * 3];
            return uint32_t(p[0] << 16 | p[1] << 8 | p[2]);
        };
        EXPECT_EQ(at(0, 7), lit);
        EXPECT_EQ(at(639, 399), lit);
        EXPECT_EQ(at(0, 0), 0u);
        // The left neighbour of the lit corner must stay black.
        EXPECT_EQ(at(638, 399), 0u);
    }
    std::filesystem::remove(path);
    EXPECT_FALSE(pc::write_png("/nonexistent-dir/x.png", bm.data(), pc::Phosphor::white));
    pc::Phosphor ph;
    EXPECT_TRUE(pc::phosphor_from_name("amber", &ph));
    EXPECT_EQ(ph, pc::Phosphor::amber);
    EXPECT_FALSE(pc::phosphor_from_name("blue", &ph));
}

}  // namespace
