// Linking, selecting and the fatal end of an unfilled connector.
#include <cstdlib>
#include <string>

#include "device_fixture.h"

using devtest::Machine;

// Modes absent from the driver groups, including 0, negatives and both int16_t extremes, must give
// device 0. Neighbouring modes can differ: 12 gives 2, 13 gives 3, 14 gives 2 again, so a plain
// range check would not pass.
TEST(Autoselect, ModeToDeviceTable) {
    const struct {
        int16_t mode, device;
    } cases[] = {{1, 1},  {2, 2},  {3, 2},  {5, 2},  {12, 2},     {14, 2},   {4, 3},  {11, 3},
                 {13, 3}, {15, 3}, {21, 4}, {22, 4}, {6, 0},      {7, 0},    {10, 0}, {16, 0},
                 {20, 0}, {0, 0},  {-1, 0}, {23, 0}, {-32768, 0}, {32767, 0}};
    for (auto c : cases) EXPECT_EQ(_autoselect(c.mode), c.device) << "mode " << c.mode;
}

using Dispatch = Machine;

TEST_F(Dispatch, LinkFillsOnlyTheHerculesConnectorsAndSelectCopiesThem) {
    // Both values are taken before linking, so the checks below can tell what linkhan changed from
    // what selecthan changed.
    auto before = _hputpixel;
    auto ega = CN_EGA_hputpixel;
    linkhan(_stdhan_HGC_all_link);
    EXPECT_NE(CN_HGC_hputpixel, CN_EGA_hputpixel);
    EXPECT_EQ(CN_EGA_hputpixel, ega);
    EXPECT_EQ(_hputpixel, before) << "linking must not select";
    selecthan(_all_select, 1);
    EXPECT_EQ(_hputpixel, CN_HGC_hputpixel);
    EXPECT_EQ(_hputsprite, CN_HGC_hputsprite);
    EXPECT_EQ(_hputORfont16nx16m, CN_HGC_hputORfont16nx16m);
}

TEST_F(Dispatch, SelectingAnUnknownDeviceLeavesTheConnector) {
    linkhan(_stdhan_HGC_all_link);
    SELECT_hputpixel(1);
    auto selected = _hputpixel;
    // Only the pixel connector has been selected so far, so _hhline still holds its starting
    // value, and SELECT_all with an unknown device must not replace it.
    auto unselected = _hhline;
    for (int16_t dev : {0, 5, -1, 256}) {
        SELECT_hputpixel(dev);
        EXPECT_EQ(_hputpixel, selected) << "device " << dev;
        SELECT_all(dev);
        EXPECT_EQ(_hhline, unselected) << "device " << dev;
    }
}

TEST_F(Dispatch, SelectionIsACopyNotAReference) {
    linkhan(_stdhan_HGC_all_link);
    selecthan(_all_select, 1);
    auto hgc = CN_HGC_hclrscr;
    // Any value other than the linked one would do here; the EGA connector is at hand and has the
    // right type.
    CN_HGC_hclrscr = CN_EGA_hclrscr;  // a later relink of device 1
    EXPECT_EQ(_hclrscr, hgc);
}

namespace {
// The count runs on through the whole test: the first list must add nothing, so the 2 expected at
// the end comes from the second list alone.
int link_calls = 0;
void count_link() { ++link_calls; }
}  // namespace

TEST_F(Dispatch, LinkhanStopsAtTheNullEntry) {
    linkfunc_t empty[] = {nullptr, count_link};
    linkhan(empty);
    EXPECT_EQ(link_calls, 0);
    linkfunc_t two[] = {count_link, count_link, nullptr, count_link};
    linkhan(two);
    EXPECT_EQ(link_calls, 2);
}

// ---- Fatal ends --------------------------------------------------------------
// The child runs the program on the stand-in, then reports on the real
// stderr whether the captured message was exactly the expected one.

namespace {
const char* expected_message;
// -1 means the exit hook has not run; after that it holds the _isgraphmode value the hook saw.
int16_t graph_at_exit = -1;
std::string stderr_at_exit;
void (*program)(void);

// Only the call with 0 is recorded, so calls with other values cannot overwrite the state seen at
// that point.
void note_exit(int16_t when) {
    if (when == 0) {
        graph_at_exit = _isgraphmode;
        stderr_at_exit = pc::captured_stderr();
    }
}

int run_program() {
    program();
    return 0;  // not reached: the program ends in the stub
}

// Runs in the death test's child. pc::run takes a function without arguments, so the program is
// passed through a global. Each broken rule appends text to the real stderr, which makes the
// caller's "^exact message$" fail, and the program's exit code is handed on for ExitedWithCode to
// check.
[[noreturn]] void run_and_report(void (*fn)(void), const char* message, bool started = false) {
    program = fn;
    expected_message = message;
    pc::capture_stderr(true);
    _hookclosehan = note_exit;
    int code = pc::run(run_program);
    std::string got = pc::captured_stderr();
    fprintf(stderr, "%s", got == expected_message ? "exact message" : ("got: " + got).c_str());
    if (started && graph_at_exit < 0) fprintf(stderr, " / closehan did not run at exit");
    if (graph_at_exit > 0) fprintf(stderr, " / still in graphics when closehan ran");
    // The hook's copy must already hold the whole message; had the hook run first, it would have
    // saved a shorter text than the final one.
    if (graph_at_exit >= 0 && stderr_at_exit != got) fprintf(stderr, " / closehan ran before the message");
    std::exit(code);
}

void draw_pixel() { _hputpixel(1, 1, 1); }
void draw_image() { _hputimage(0, 0, 8, 8, nullptr); }
void draw_regs() { _hsaveregs(); }

// The device is a parameter apart from the mode set by inithan, so a case can run on Hercules yet
// select a device whose driver was never linked.
void started_then(int16_t device, void (*draw)(void)) {
    linkhan(_stdhan_HGC_all_link);
    inithan(initstdhan, 1, nullptr, nullptr);
    selecthan(_all_select, device);
    draw();
}
}  // namespace

using DispatchDeathTest = Machine;

TEST_F(DispatchDeathTest, DrawingBeforeSelectionIsFatal) {
    EXPECT_EXIT(run_and_report(draw_pixel, "\r\nFatal error: Switch not selected!\r\n"),
                ::testing::ExitedWithCode(1), "^exact message$");
}

TEST_F(DispatchDeathTest, DeviceZeroAfterAFailedStartIsFatal) {
    // No Hercules card: the initialiser fails, _hanmode stays 0, device 0.
    pc::Config cfg;
    cfg.adapter = pc::Adapter::mda;
    // SetUp has already booted the default machine; this second boot replaces it before the child
    // starts.
    boot(cfg);
    // The lambda captures nothing, since run_and_report takes a plain function pointer.
    EXPECT_EXIT(run_and_report([] { started_then(_autoselect(0), draw_regs); },
                               "\r\nFatal error: Switch not selected!\r\n"),
                ::testing::ExitedWithCode(1), "^exact message$");
}

namespace {
int16_t device_asked;
void started_then_image() { started_then(device_asked, draw_image); }
void unlinked_then_pixel() {
    selecthan(_all_select, device_asked);
    draw_pixel();
}
}  // namespace

TEST_F(DispatchDeathTest, UnlinkedDevicesNameThemselves) {
    // started: the library is up with only the Hercules driver linked, and
    // the text mode is back before the message; else nothing was linked.
    const struct {
        int16_t device;
        bool started;
        const char* message;
    } cases[] = {{2, true, "\r\nFatal error: EGA device not linked!\r\n"},
                 {3, true, "\r\nFatal error: VGA device not linked!\r\n"},
                 {4, true, "\r\nFatal error: SVGA device not linked!\r\n"},
                 {1, false, "\r\nFatal error: HGC device not linked!\r\n"},
                 {4, false, "\r\nFatal error: SVGA device not linked!\r\n"}};
    for (auto c : cases) {
        // Set before EXPECT_EXIT so that the child finds it; the functions it runs take no
        // arguments.
        device_asked = c.device;
        EXPECT_EXIT(
            run_and_report(c.started ? started_then_image : unlinked_then_pixel, c.message, c.started),
            ::testing::ExitedWithCode(1), "^exact message$")
            << "device " << c.device << (c.started ? " after start" : " before any link");
    }
}
