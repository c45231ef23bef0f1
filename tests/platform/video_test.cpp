// The adapter profiles: int 10h answers, BIOS data and ROM, the status
// port's retrace bit, and what the monitor shows.
#include <cstring>
#include <vector>

#include "hangul.h"
#include "machine_fixture.h"

namespace {

// These tests drive the emulated display adapter as a program would, through BIOS video calls,
// port reads and writes, and far memory, and compare the answers with expected values. Most start
// by resetting the machine to one adapter profile, because the mode, the card's registers and the
// BIOS data are shared machine state. Tables of cases cover what differs between adapters. The
// screen test instead writes video memory directly and compares every view of the picture with its
// own calculation of the interleaved layout.
REGS int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0) {
    REGS r{};
    r.x.ax = ax;
    r.x.bx = bx;
    r.x.cx = cx;
    int86(0x10, &r, &r);
    return r;
}

// The defaults matter to callers: ProfilesAnswerTheBiosCalls expects memory 3 and switches 9 back
// in BL and CL for the EGA and VGA rows.
pc::Config profile(pc::Adapter a, uint8_t mem = 3, uint8_t sw = 9) {
    pc::Config c;
    c.adapter = a;
    c.ega_memory = mem;
    c.ega_switches = sw;
    return c;
}

// Counts the reads that differ from the first one, not the transitions. A bit that goes high once
// and stays high for 50 reads adds 50, while a steady bit gives 0.
int retrace_changes(int reads) {
    uint8_t ref = inportb(0x3BA) & 0x80;
    int changes = 0;
    for (int i = 0; i < reads; ++i)
        if ((inportb(0x3BA) & 0x80) != ref) ++changes;
    return changes;
}

using Video = MachineTest;

TEST_F(Video, ProfilesAnswerTheBiosCalls) {
    struct Case {
        pc::Adapter a;
        uint16_t equip_video;  // bits 5-4 of 0040:0010
        uint8_t mode, cols;
        bool ega;  // 12h/BL=10h answered: BH, BL, CL below
        uint8_t bh, bl, cl;
        uint8_t combo_al, combo_bl;
        const char* rom;
    };
    const Case cases[] = {
        {pc::Adapter::hercules, 0x30, 7, 80, false, 0xFF, 0x10, 0x0F, 0x00, 0x00, "\0\0\0\0"},
        {pc::Adapter::mda, 0x30, 7, 80, false, 0xFF, 0x10, 0x0F, 0x00, 0x00, "\0\0\0\0"},
        {pc::Adapter::ega, 0x20, 3, 80, true, 0, 3, 9, 0x00, 0x00, "IBM "},
        {pc::Adapter::ega_mono, 0x30, 7, 80, true, 1, 3, 9, 0x00, 0x00, "IBM "},
        {pc::Adapter::vga, 0x20, 3, 80, true, 0, 3, 9, 0x1A, 0x08, "Z449"},
    };
    for (const Case& c : cases) {
        pc::reset(profile(c.a));
        const char* name = pc::adapter_name(c.a);
        EXPECT_EQ(peek(0x40, 0x10) & 0x30, c.equip_video) << name;
        REGS r = int10(0x0F00);
        EXPECT_EQ(r.h.al, c.mode) << name;
        EXPECT_EQ(r.h.ah, c.cols) << name;
        EXPECT_EQ(r.h.bh, 0) << name;
        // The inputs are chosen so that silence is visible: an adapter that does not answer leaves
        // BH=0xFF, BL=0x10 and CL=0x0F as passed, which is what the Hercules and MDA rows expect.
        r = int10(0x1200, 0xFF10, 0x000F);
        EXPECT_EQ(r.h.bh, c.bh) << name;
        EXPECT_EQ(r.h.bl, c.bl) << name;
        EXPECT_EQ(r.h.cl, c.cl) << name;
        r = int10(0x1A00);
        EXPECT_EQ(r.h.al, c.combo_al) << name;
        // BL carries a display code only when AL comes back as 0x1A, so it is not compared for the
        // other adapters.
        if (c.combo_al == 0x1A) {
            EXPECT_EQ(r.h.bl, c.combo_bl) << name;
        }
        EXPECT_EQ(0, std::memcmp(MK_FP(0xC000, 0x39), c.rom, 4)) << name;
    }
}

TEST_F(Video, ModeSetAndPageSelectFollowTheProfile) {
    pc::reset(profile(pc::Adapter::ega));
    int10(0x0010);
    EXPECT_EQ(pc::bios_video_mode(), 0x10);
    int10(0x0501);
    EXPECT_EQ(int10(0x0F00).h.bh, 1);
    // A refused mode must leave the current one alone, so 0x10 is expected again.
    int10(0x0013);  // no VGA modes on an EGA
    EXPECT_EQ(pc::bios_video_mode(), 0x10);
    pc::reset(profile(pc::Adapter::vga));
    int10(0x0013);
    // AH holds the columns and AL the mode: 0x28 is 40 columns, 0x13 the mode just set.
    EXPECT_EQ(int10(0x0F00).x.ax, 0x2813);
    int10(0x0012);
    EXPECT_EQ(pc::bios_video_mode(), 0x12);
    int10(0x0003);
    EXPECT_EQ(pc::bios_video_mode(), 3);
}

TEST_F(Video, StatusBitMovesOnlyOnHercules) {
    const std::pair<pc::Adapter, bool> cases[] = {{pc::Adapter::hercules, true},
                                                  {pc::Adapter::mda, false},
                                                  {pc::Adapter::ega, false},
                                                  {pc::Adapter::ega_mono, false},
                                                  {pc::Adapter::vga, false}};
    for (auto [a, moves] : cases) {
        pc::reset(profile(a));
        int changes = retrace_changes(32768);
        if (moves) {
            EXPECT_GT(changes, 10) << pc::adapter_name(a);
        } else {
            EXPECT_EQ(changes, 0) << pc::adapter_name(a);
        }
    }
    // The retrace comes round within one period: a wait for 1 then 0 ends.
    pc::reset(profile(pc::Adapter::hercules));
    // Counts only the reads that keep a loop going. Starting while the bit is low, that is the
    // rest of the low stretch plus the whole high one, so one period bounds it wherever the wait
    // begins.
    unsigned reads = 0;
    while (!(inportb(0x3BA) & 0x80)) ++reads;
    while (inportb(0x3BA) & 0x80) ++reads;
    EXPECT_LE(reads, pc::retrace_period_reads);
}

TEST_F(Video, ProbesGiveTheAdapterCodes) {
    struct Case {
        pc::Config cfg;
        int16_t code;
    };
    // The adapter alone does not settle the code: an EGA gives 3 with memory 3 and switches 9, but
    // 4 when either the memory is 0 or the switches are 6.
    const Case cases[] = {
        {profile(pc::Adapter::hercules), 7},  {profile(pc::Adapter::mda), -1},
        {profile(pc::Adapter::ega, 3, 9), 3}, {profile(pc::Adapter::ega, 0, 9), 4},
        {profile(pc::Adapter::ega, 3, 6), 4}, {profile(pc::Adapter::ega_mono), 5},
        {profile(pc::Adapter::vga), 9},       {profile(pc::Adapter::vga, 0), 4},
    };
    for (const Case& c : cases) {
        pc::reset(c.cfg);
        EXPECT_EQ(_detectgraph(), c.code) << pc::adapter_name(c.cfg.adapter) << " mem "
                                          << int(c.cfg.ega_memory) << " sw " << int(c.cfg.ega_switches);
    }
}

TEST_F(Video, CrtcRegisterFile) {
    outportb(0x3B4, 1);
    outportb(0x3B5, 0x28);
    outportb(0x3B4, 12);
    outportb(0x3B5, 0x12);
    outportb(0x3B4, 40);  // past the last register: ignored
    outportb(0x3B5, 0x99);
    pc::HerculesState s = pc::hercules_state();
    EXPECT_EQ(s.crtc[1], 0x28);
    // The index register keeps the out-of-range value; only the data write that follows is
    // dropped.
    EXPECT_EQ(s.crtc_index, 40);
    outportb(0x3B4, 12);
    EXPECT_EQ(inportb(0x3B5), 0x12);  // start address reads back
    outportb(0x3B4, 1);
    EXPECT_EQ(inportb(0x3B5), 0xFF);  // timing registers are write-only
}

// Puts the card into graphics as the library's mode routine does.
void hercules_graphics(uint8_t config, uint8_t mode) {
    // The configuration port limits what the mode port can turn on: bit 0 permits graphics, bit 1
    // the upper page. In the mode byte 0x02 is graphics, 0x08 display on and 0x80 the second page.
    outportb(0x3BF, config);
    outportb(0x3B8, mode);
}

TEST_F(Video, ScreenShowsTheInterleavedPageOnlyInGraphicsWithDisplayOn) {
    std::vector<uint8_t> bm(pc::screen_w * pc::screen_h);
    uint8_t* page0 = pc::memory() + 0xB0000;
    uint8_t* page1 = pc::memory() + 0xB8000;
    // A pattern unique per byte, so a wrong bank or line step shows.
    for (int i = 0; i < 0x8000; ++i) {
        page0[i] = uint8_t(i * 7 + (i >> 8));
        // The complement makes every pixel differ between the pages, so showing the wrong page
        // fails at the first pixel compared.
        page1[i] = uint8_t(~page0[i]);
    }
    // The bitmap, the same packed a line after another, and each line in place.
    std::vector<uint8_t> lines(size_t(pc::screen_line_bytes) * pc::screen_h);
    auto check = [&](const uint8_t* page) {
        pc::screen_bitmap(bm.data());
        pc::screen_lines(lines.data());
        for (int y = 0; y < pc::screen_h; ++y)
            for (int x = 0; x < pc::screen_w; ++x) {
                // Lines go round four banks of 0x2000 bytes, 80 bytes a line, leftmost pixel in
                // the top bit. Pixel x=10, y=5 is in bank 1 at 0x2000 + 80 + 1 = 0x2051, bit 5.
                int bit = (page[0x2000 * (y % 4) + 80 * (y / 4) + x / 8] >> (7 - x % 8)) & 1;
                int packed = (lines[size_t(y) * pc::screen_line_bytes + x / 8] >> (7 - x % 8)) & 1;
                // Needs a displayed graphics page, since screen_line gives null while the screen
                // is blank.
                int in_place = (pc::screen_line(y)[x / 8] >> (7 - x % 8)) & 1;
                if (bm[y * pc::screen_w + x] != bit || packed != bit || in_place != bit) {
                    // The failure is not fatal and the return leaves only the lambda, so a wrong
                    // layout reports one pixel and the later steps still run.
                    ADD_FAILURE() << "pixel " << x << "," << y;
                    return;
                }
            }
    };
    // Blank means that all three views agree: no set pixel, no set packed byte, and no line
    // pointer for the first or last line.
    auto blank = [&] {
        pc::screen_bitmap(bm.data());
        pc::screen_lines(lines.data());
        for (uint8_t p : bm)
            if (p) return false;
        for (uint8_t p : lines)
            if (p) return false;
        return pc::screen_line(0) == nullptr && pc::screen_line(pc::screen_h - 1) == nullptr;
    };
    EXPECT_TRUE(blank()) << "text mode after reset";
    hercules_graphics(0x00, 0x0A);
    EXPECT_TRUE(blank()) << "graphics not allowed by the switch";
    hercules_graphics(0x03, 0x02);
    EXPECT_TRUE(blank()) << "display off";
    hercules_graphics(0x03, 0x0A);
    EXPECT_TRUE(pc::screen_is_graphics());
    check(page0);
    hercules_graphics(0x03, 0x8A);
    check(page1);
    hercules_graphics(0x01, 0x8A);
    check(page0);  // upper 32K not enabled: page bit has no effect
    int10(0x0007);
    EXPECT_FALSE(pc::screen_is_graphics());
    EXPECT_TRUE(blank()) << "BIOS text mode";
    // The BIOS mode set must also clear the graphics bit in the card's own mode register, not just
    // the BIOS's record of the mode.
    EXPECT_EQ(pc::hercules_state().mode & 0x02, 0);
}

TEST_F(Video, AdapterNamesRoundTrip) {
    for (pc::Adapter a : {pc::Adapter::hercules, pc::Adapter::mda, pc::Adapter::ega, pc::Adapter::ega_mono,
                          pc::Adapter::vga}) {
        pc::Adapter back;
        // The assertion ends the test on failure, before the uninitialised result could be read.
        ASSERT_TRUE(pc::adapter_from_name(pc::adapter_name(a), &back));
        EXPECT_EQ(back, a);
    }
    pc::Adapter x;
    EXPECT_FALSE(pc::adapter_from_name("cga", &x));
    EXPECT_STREQ(pc::adapter_name(pc::Adapter::ega_mono), "ega-mono");
}

TEST_F(Video, SegmentWindowsStayInsideMemoryAndBytesWrap) {
    uint8_t* top = MK_FP(0xFFFF, 0);
    EXPECT_EQ(top, pc::memory() + 0xFFFF0);
    // A full 64K window from the highest segment ends at 0x10FFEF, so the memory has to extend
    // beyond 1 MiB for such pointers to stay inside it.
    EXPECT_LE(top + 0xFFFF, pc::memory() + pc::memory_size - 1);
    pokeb(0xFFFF, 0x10, 0x5A);  // linear 0x100000 wraps to 0
    EXPECT_EQ(pc::memory()[0], 0x5A);
    poke(0x0000, 0xFFFF, 0x1234);  // the word's high byte wraps the offset
    EXPECT_EQ(peekb(0, 0xFFFF), 0x34);
    EXPECT_EQ(peekb(0, 0), 0x12);
    // Here the offset does not wrap: the high byte comes from linear 0xB8000, the first byte past
    // the lower 32K.
    EXPECT_EQ(peek(0xB000, 0x7FFF), uint16_t(peekb(0xB000, 0x7FFF) | peekb(0xB800, 0) << 8));
}

}  // namespace
