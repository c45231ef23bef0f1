// Adapter probes, mode setting, start-up and shut-down, the mouse guard.
#include <cstdlib>

#include "device_fixture.h"

using devtest::Machine;
using pc::Adapter;

namespace {
// The defaults give plain EGA code 3 and VGA code 9, so a test need name only the setting it
// changes.
pc::Config profile(Adapter a, uint8_t memory = 3, uint8_t switches = 9) {
    pc::Config cfg;
    cfg.adapter = a;
    cfg.ega_memory = memory;
    cfg.ega_switches = switches;
    return cfg;
}
}  // namespace

using Probe = Machine;

TEST_F(Probe, AdapterCodePerProfile) {
    // Memory 0, or switches of 0, 1, 6 or 7, turn the EGA's code 3 into 4, and the rows with
    // memory 0 or switches 1 do the same to the VGA's 9. Only the Hercules profile may answer the
    // second probe.
    const struct {
        pc::Config cfg;
        int16_t code;
        int16_t hgc;
    } cases[] = {
        {profile(Adapter::hercules), 7, 1},
        {profile(Adapter::mda), -1, 0},  // status bit never moves
        {profile(Adapter::ega), 3, 0},
        {profile(Adapter::ega, 3, 0), 4, 0},
        {profile(Adapter::ega, 3, 1), 4, 0},
        {profile(Adapter::ega, 3, 6), 4, 0},
        {profile(Adapter::ega, 3, 7), 4, 0},
        {profile(Adapter::ega, 0, 9), 4, 0},  // 64 KB
        {profile(Adapter::ega_mono), 5, 0},   // mode 7, classified without the Hercules probe
        {profile(Adapter::vga), 9, 0},
        {profile(Adapter::vga, 0, 9), 4, 0},  // 64 KB wins over a VGA display combination
        {profile(Adapter::vga, 3, 1), 4, 0},
    };
    for (const auto& c : cases) {
        boot(c.cfg);
        EXPECT_EQ(_detectgraph(), c.code) << pc::adapter_name(c.cfg.adapter) << " memory "
                                          << int(c.cfg.ega_memory) << " switches " << int(c.cfg.ega_switches);
        EXPECT_EQ(_detecthgc(), c.hgc) << pc::adapter_name(c.cfg.adapter);
    }
}

// Bit 7 differs from the first read on exactly the reads first..last.
unsigned long differ_first, differ_last;
// The bounds are kept outside the function because it is handed nothing but the number of the
// read, counted from 1.
bool differing(unsigned long read) { return read >= differ_first && read <= differ_last; }

TEST_F(Probe, HerculesAnswersOnTheEleventhDifferingReadWithin32768) {
    // Reads 32758 to 32768 are eleven, just enough. Moving the run one later leaves only ten
    // inside the limit, so the card goes unnoticed.
    const struct {
        unsigned long first, last;
        int16_t hgc;
    } cases[] = {
        {1, 10, 0},         // ten changes are not enough
        {1, 11, 1},         // the eleventh answers
        {32758, 32768, 1},  // the last of the 32768 reads still counts
        {32759, 32769, 0},  // one read too late
    };
    boot(profile(Adapter::hercules));
    for (const auto& c : cases) {
        differ_first = c.first, differ_last = c.last;
        pc::hercules_status_override(differing);
        EXPECT_EQ(_detecthgc(), c.hgc) << c.first << ".." << c.last;
    }
    // The loop uses EXPECT, so this line is reached even after a mismatch and the override does
    // not outlive the test.
    pc::hercules_status_override(nullptr);
}

TEST_F(Probe, HerculesModeProgramsTheCrtcAndClearsThePage) {
    for (int16_t page : {0, 1}) {
        boot();
        uint8_t* fb = MK_FP(page ? 0xB800 : 0xB000, 0);
        // Filled with a value other than the one asked for, so that a byte the mode switch fails
        // to clear stands out.
        memset(fb, 0x5A, 0x8000);
        _sethgcgraphmode(page, 0xC3);
        pc::HerculesState s = pc::hercules_state();
        const uint8_t crtc[14] = {0x31, 0x28, 0x29, 0x08, 0x68, 0x02, 0x64,
                                  0x65, 0x02, 0x03, 0x02, 0x01, 0x00, 0x00};
        for (int r = 0; r < 14; ++r) EXPECT_EQ(s.crtc[r], crtc[r]) << "register " << r;
        EXPECT_EQ(s.config, 0x03);
        // The two pages differ only in bit 7, which on a Hercules card selects the upper page.
        EXPECT_EQ(s.mode, page ? 0x8A : 0x0A);
        // Covers the whole 32 KB page, including bytes that are not on screen. ASSERT stops at the
        // first wrong one instead of reporting thousands.
        for (int o = 0; o < 0x8000; ++o) ASSERT_EQ(fb[o], 0xC3) << "offset " << o;
        EXPECT_TRUE(pc::screen_is_graphics());
    }
}

TEST_F(Probe, HerculesModeIgnoresOtherPages) {
    auto before = pc::hercules_state();
    _sethgcgraphmode(2, 0xFF);
    _sethgcgraphmode(-1, 0xFF);
    EXPECT_EQ(pc::hercules_state().mode, before.mode);
    // A fill with 0xFF would have shown in the first byte of the page.
    EXPECT_EQ(MK_FP(0xB000, 0)[0], 0);
    EXPECT_FALSE(pc::screen_is_graphics());
}

using ModeSwitch = Machine;

TEST_F(ModeSwitch, EnterAndLeaveTheHerculesMode) {
    // The mode is chosen by hand, since initstdhan is not run here.
    _hanmode = 1;
    _page = 7;  // not a page: treated as 0
    // Neither the 15 nor the 0 expected below, so the reset of the colours on entering graphics
    // can be seen.
    _CW->forecolor = 3;
    _setgraphmode();
    EXPECT_EQ(_page, 0);
    EXPECT_EQ(_dispseg, 0xB000);
    EXPECT_EQ(_isgraphmode, 1);
    EXPECT_EQ(_crtmode, 7);
    EXPECT_EQ(_CW->forecolor, 15);
    EXPECT_EQ(_CW->backcolor, 0);
    EXPECT_TRUE(pc::screen_is_graphics());
    // Saved by the first switch. If a second call saved again, it would record the graphics state
    // and there would be no way back to the text mode.
    uint16_t scw = _lastSCW;
    _setgraphmode();  // already in graphics: keeps what it saved
    EXPECT_EQ(_lastSCW, scw);
    _restorecrtmode();
    EXPECT_EQ(_isgraphmode, 0);
    EXPECT_FALSE(pc::screen_is_graphics());
    EXPECT_EQ(pc::bios_video_mode(), 7);
}

TEST_F(ModeSwitch, PageOneUsesTheUpperSegment) {
    _hanmode = 1;
    _page = 1;
    _setgraphmode();
    EXPECT_EQ(_dispseg, 0xB800);
    EXPECT_EQ(pc::hercules_state().mode, 0x8A);
}

TEST_F(ModeSwitch, VgaModesSetTheBiosModeAndEquipmentWord) {
    boot(profile(Adapter::vga));
    const struct {
        int16_t mode;
        uint8_t bios;
        uint16_t seg;
    } cases[] = {{2, 0x10, 0xA000}, {3, 0x12, 0xA000}, {4, 0x13, 0xA000}};
    for (auto c : cases) {
        boot(profile(Adapter::vga));
        // The BIOS equipment word, read before the switch to compare with both the changed and the
        // restored value.
        uint16_t scw = peek(0x40, 0x10);
        _hanmode = c.mode;
        _setgraphmode();
        EXPECT_EQ(pc::bios_video_mode(), c.bios) << "mode " << c.mode;
        EXPECT_EQ(_dispseg, c.seg);
        // Bits 4 and 5 hold the initial display type. Setting bit 5 and clearing bit 4 makes it
        // 80-column colour, and the other bits must survive.
        EXPECT_EQ(peek(0x40, 0x10), uint16_t((scw | 0x20) & ~0x10));
        if (c.mode == 4) {
            EXPECT_EQ(_bank, 0);
        }
        _restorecrtmode();
        EXPECT_EQ(pc::bios_video_mode(), 3);
        EXPECT_EQ(peek(0x40, 0x10), scw);
    }
}

// The old mode is saved and the page corrected before the mode number is looked at, so those two
// change even though nothing is entered. The colours are reset only on a real switch.
TEST_F(ModeSwitch, UnknownModeSavesButEntersNothing) {
    _hanmode = 9;
    _page = 5;
    _CW->forecolor = 3;
    _setgraphmode();
    EXPECT_EQ(_crtmode, 7);
    EXPECT_EQ(_page, 0);
    EXPECT_EQ(_isgraphmode, 0);
    EXPECT_EQ(_CW->forecolor, 3);
}

TEST_F(ModeSwitch, AStartFromBiosModeZeroIsNeverRestored) {
    // A VGA is needed because mode 3 below sets BIOS mode 0x12.
    boot(profile(Adapter::vga));
    REGS r{};
    r.h.ah = 0x00;
    r.h.al = 0x00;
    int86(0x10, &r, &r);
    _hanmode = 3;
    _setgraphmode();
    EXPECT_EQ(_crtmode, 0);
    _restorecrtmode();  // a saved 0 counts as nothing saved
    EXPECT_EQ(_isgraphmode, 1);
    // The screen stays in graphics too, in step with _isgraphmode.
    EXPECT_EQ(pc::bios_video_mode(), 0x12);
}

// ---- initstdhan ------------------------------------------------------------------

using Init = Machine;

TEST_F(Init, AutomaticModeOnHerculesGivesTheFullGeometry) {
    // Mode 0 asks for the adapter's own choice, which on a Hercules card is mode 1.
    ASSERT_EQ(initstdhan(0), 0);
    EXPECT_EQ(_hanmode, 1);
    EXPECT_EQ(_bpsl, 80);
    EXPECT_EQ(_pxwidth, 640);
    EXPECT_EQ(_pyheight, 400);
    EXPECT_EQ(_pxmax, 639);
    EXPECT_EQ(_pymax, 399);
    EXPECT_EQ(_hmaxcolor, 1);
    EXPECT_EQ(_stdmode, 1);
    EXPECT_EQ(_isgraphmode, 1);
    EXPECT_EQ(_dispseg, 0xB000);
    // Programs switch modes through these two pointers, so initstdhan must have set them by the
    // time it returns.
    EXPECT_EQ(hrestorecrtmode, _restorecrtmode);
    EXPECT_EQ(hsetgraphmode, _setgraphmode);
    EXPECT_EQ(_CW, &_defwin);
    EXPECT_EQ(_defwin.left, 0);
    EXPECT_EQ(_defwin.right, 639);
    EXPECT_EQ(_defwin.bottom, 399);
    EXPECT_EQ(_defwin.width * _defwin.height, 640 * 400);
    EXPECT_EQ(_FW->right, 639);
    EXPECT_EQ(_FW->height, 400);
    EXPECT_EQ(_defwin.isnormattr, TRUE);
    EXPECT_TRUE(pc::screen_is_graphics());
}

TEST_F(Init, ChosenModePerAdapter) {
    // Mode 0 becomes 3 on a VGA and 2 on an EGA. After a refusal the mode and height stay 0, but
    // _isega may already be 1, as for mode 4 on an EGA, because the adapter is classified before
    // the mode is turned down.
    const struct {
        Adapter adapter;
        uint8_t switches;
        int16_t mode, result, hanmode, isega, height;
    } cases[] = {
        {Adapter::vga, 9, 2, 0, 2, 0, 350},  // EGA geometry on a VGA
        {Adapter::vga, 9, 0, 0, 3, 0, 480},      {Adapter::vga, 9, 4, 0, 4, 0, 200},
        {Adapter::ega, 9, 0, 0, 2, 1, 350},      {Adapter::ega, 9, 4, -11, 0, 1, 0},  // code 3 is no VGA
        {Adapter::ega, 0, 0, -11, 0, 0, 0},                                           // code 4
        {Adapter::ega_mono, 9, 0, -11, 0, 0, 0}, {Adapter::mda, 9, 1, -11, 0, 0, 0},
        {Adapter::mda, 9, 0, -11, 0, 0, 0},      {Adapter::hercules, 9, 2, -11, 0, 0, 0},
        {Adapter::hercules, 9, 5, -11, 0, 0, 0}, {Adapter::hercules, 9, -1, -11, 0, 0, 0},
    };
    for (auto c : cases) {
        boot(profile(c.adapter, 3, c.switches));
        SCOPED_TRACE(::testing::Message() << pc::adapter_name(c.adapter) << " mode " << c.mode);
        // Taken before the call, since the text mode differs between adapters and a refusal must
        // leave it as it was.
        uint8_t bios = pc::bios_video_mode();
        EXPECT_EQ(initstdhan(c.mode), c.result);
        EXPECT_EQ(_hanmode, c.hanmode);
        EXPECT_EQ(_isega, c.isega);
        EXPECT_EQ(_pyheight, c.height);
        if (c.result) {
            EXPECT_EQ(_errorcode, -11);
            // A refused start must not leave closehan to run at exit, as there is no mode for it
            // to restore.
            EXPECT_EQ(_atexitinstalled, 0);
            EXPECT_EQ(_isgraphmode, 0);
            EXPECT_EQ(pc::bios_video_mode(), bios);
            EXPECT_EQ(_defwin.width, 0) << "windows untouched";
        }
    }
}

TEST_F(Init, WithoutModeSettingOnlyTheSegmentIsRecorded) {
    // With this at 0 the library takes the display to be in graphics already: it sets its own
    // variables but never touches the card.
    _allowmodesetting = 0;
    _page = 3;
    ASSERT_EQ(initstdhan(1), 0);
    EXPECT_EQ(_page, 0);
    EXPECT_EQ(_dispseg, 0xB000);
    EXPECT_EQ(_isgraphmode, 1);
    EXPECT_FALSE(pc::screen_is_graphics());
    closehan();
    EXPECT_EQ(_isgraphmode, 1) << "closehan leaves the mode alone";
}

TEST_F(Init, InithanRegistersTheGivenFonts) {
    uint8_t eng[2048] = {};
    // Filled beforehand so that the null expected below proves inithan cleared the slot and did
    // not just find it empty.
    _defwin.HAN1 = eng;
    inithan(initstdhan, 1, nullptr, eng);
    // The window holds the caller's pointer and not a copy, so the font must live as long as the
    // window uses it.
    EXPECT_EQ(_CW->ENG, eng);
    EXPECT_EQ(_CW->HAN, nullptr);
    EXPECT_EQ(_CW->HAN1, nullptr);
}

// ---- closehan and the exit handler ---------------------------------------------------

namespace {
// Indexed by the hook's argument: 0 for the call before the mode is restored, 1 for the call after
// it.
int hook_calls[2];
int16_t graph_seen[2];
void count_hook(int16_t when) {
    // Recorded at the time of the call, because by the time closehan returns the flag is 0 either
    // way.
    graph_seen[when] = _isgraphmode;
    ++hook_calls[when];
}
}  // namespace

TEST_F(Init, ClosehanRestoresOnceAndTellsItsHook) {
    ASSERT_EQ(initstdhan(1), 0);
    hook_calls[0] = hook_calls[1] = 0;
    _hookclosehan = count_hook;
    closehan();
    EXPECT_EQ(hook_calls[0], 1);
    EXPECT_EQ(hook_calls[1], 1);
    EXPECT_EQ(graph_seen[0], 1);
    EXPECT_EQ(graph_seen[1], 0);
    EXPECT_FALSE(pc::screen_is_graphics());
    EXPECT_EQ(pc::bios_video_mode(), 7);
    closehan();  // again: nothing left to restore
    EXPECT_EQ(_isgraphmode, 0);
    EXPECT_EQ(pc::bios_video_mode(), 7);
}

using InitDeathTest = Machine;

TEST_F(InitDeathTest, ClosehanIsRegisteredOnlyOnce) {
    // The statement runs in a child process. dos_exit ends only the program inside pc::run, so
    // control comes back to print the count, and the child leaves with 0 and not with 1. A handler
    // registered by both initstdhan calls would print 2.
    EXPECT_EXIT(
        {
            hook_calls[0] = 0;
            _hookclosehan = count_hook;
            pc::run([]() -> int {
                initstdhan(1);
                initstdhan(0);
                dos_exit(1);
            });
            fprintf(stderr, "closehan ran %d times", hook_calls[0]);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^closehan ran 1 times$");
}

// ---- Mouse guard --------------------------------------------------------------------------

using MouseGuard = Machine;

TEST_F(MouseGuard, UnbalancedExitIsCountedAndTheFreezeStaysAtZero) {
    // An exit with no entry before it: it is counted, but must not take the freeze level below
    // zero.
    mou__exit();
    EXPECT_EQ(_moureentrancecnt, 1);
    EXPECT_EQ(_moufrozenlevel, 0);
    mou__entry(10, 20, 8, 16);
    EXPECT_EQ(_mouautohidden, 1);
    // The flag, then inclusive corners worked out from position and size: 10 + 8 - 1 = 17 and 20 +
    // 16 - 1 = 35.
    const int16_t area[5] = {1, 10, 20, 17, 35};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(_mouhidarea0[i], area[i]);
    mou__entry(0, 0, 1, 1);  // nested
    EXPECT_EQ(_moureentrancecnt, 2);
    mou__exit();
    mou__exit();
    // The stray exit made the count 1 and the nested entry 2. The two exits add only one more,
    // since one of them closes the guard properly.
    EXPECT_EQ(_moureentrancecnt, 3);
    EXPECT_EQ(_moufrozenlevel, 0);
    EXPECT_EQ(_mouautohidden, 0);
}

namespace {
// The answer the pointer check gives, changed by the test between entry and exit.
int16_t inside = 0;
int hides = 0, shows = 0;
int16_t check_inside() { return inside; }
void hide() { ++hides; }
void show() { ++shows; }
}  // namespace

TEST_F(MouseGuard, HidesOnlyWhenTheCursorTouchesTheArea) {
    mou__checkinhidarea0p = mou__checkinhidareap = check_inside;
    mou__hidep = hide;
    mou__showp = show;
    inside = 0;
    mou__entry(0, 0, 8, 8);
    mou__exit();
    EXPECT_EQ(hides + shows, 0);
    inside = 1;
    mou__entry(0, 0, 8, 8);
    EXPECT_EQ(hides, 1);
    // The exit must show the pointer because the entry hid it, whatever the check says now. Asking
    // again would leave it hidden for good.
    inside = 0;  // moved away while drawing
    mou__exit();
    EXPECT_EQ(shows, 1);
}

TEST_F(MouseGuard, EgaGuardsTheWholeScreen) {
    // Set by hand, as no initstdhan has run to fill in the adapter and the screen size. The 8 x 8
    // rectangle passed below is replaced by the full 640 x 350, giving corners 639 and 349.
    _isega = 1;
    _pxwidth = 640;
    _pyheight = 350;
    mou__entry(100, 100, 8, 8);
    const int16_t area[5] = {1, 0, 0, 639, 349};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(_mouhidarea0[i], area[i]);
}
