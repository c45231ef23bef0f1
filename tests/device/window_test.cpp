// Text windows: setting one up, the active point, string-output bounds.
#include "device_fixture.h"

using devtest::Started;
using Window = Started;

// Sets up text windows with hsetwindowpxy and reads the fields back: bounds and colours, then the
// values copied from a template or defaulted without one. The later tests point _CW at a window or
// use the one the fixture leaves there, because hgotopxy and hnormattr act on the current window,
// while _calcwin takes its windows as arguments. A positive right or bottom is an inclusive edge,
// and a negative one is a size. So left 100 with right -200 ends at 100 + 200 - 1 = 299, and -1
// gives a window one pixel wide.
TEST_F(Window, BoundsAreRefusedOrResolved) {
    const struct {
        int16_t left, top, right, bottom;
        int16_t result, r, b;
    } cases[] = {
        {100, 50, -200, -100, 0, 299, 149},  // sizes
        {100, 50, 300, 60, 0, 300, 60},
        {0, 0, 0, 10, -1, 0, 0},  // 0 is refused as an edge
        {0, 0, 10, 0, -1, 0, 0},
        {639, 0, 639, 5, 0, 639, 5},  // one pixel wide
        {640, 0, 640, 5, -1, 0, 0},
        {0, 400, 5, 400, -1, 0, 0},
        {-1, 0, 5, 5, -1, 0, 0},
        {0, -1, 5, 5, -1, 0, 0},
        {10, 10, 9, 20, -1, 0, 0},  // right of the left edge only
        {10, 10, 20, 9, -1, 0, 0},
        {600, 0, 900, 10, 0, 900, 10},  // not compared with the screen
        {10, 10, -1, -1, 0, 10, 10},
    };
    for (auto c : cases) {
        window_t w{};
        // An odd value that shows whether a refused call wrote to the window before it returned.
        w.charspace = 77;
        SCOPED_TRACE(::testing::Message() << c.left << "," << c.top << "," << c.right << "," << c.bottom);
        EXPECT_EQ(hsetwindowpxy(&w, c.left, c.top, c.right, c.bottom, 1, 0, nullptr), c.result);
        if (c.result) {
            EXPECT_EQ(w.charspace, 77) << "a refused window is untouched";
            // The r and b columns of a refused row are only fillers, so the checks below would
            // mean nothing for it.
            continue;
        }
        EXPECT_EQ(w.left, c.left);
        EXPECT_EQ(w.top, c.top);
        EXPECT_EQ(w.right, c.r);
        EXPECT_EQ(w.bottom, c.b);
        // Both edges belong to the window, hence the + 1: 299 - 100 + 1 = 200.
        EXPECT_EQ(w.width, c.r - c.left + 1);
        EXPECT_EQ(w.height, c.b - c.top + 1);
        EXPECT_EQ(w.apx, c.left);
        EXPECT_EQ(w.apy, c.top);
    }
}

TEST_F(Window, DefaultsWithoutTemplate) {
    window_t w;
    // Filling the window with junk first means a field the set-up forgets shows up as 0xA5 bytes,
    // not as a zero that happens to be right.
    memset(&w, 0xA5, sizeof w);
    ASSERT_EQ(hsetwindowpxy(&w, 10, 20, 30, 40, 15, 0, nullptr), 0);
    EXPECT_EQ(w.charspace, 8);
    EXPECT_EQ(w.linespace, 16);
    EXPECT_EQ(w.hputchapxy, _hputch16x16);
    EXPECT_EQ(w.eputchapxy, _eputch8x16);
    EXPECT_EQ(w.hputfont, &_hputfont16x16);
    EXPECT_EQ(w.eputfont, &_hputfont8x16);
    EXPECT_EQ(w.autoscroll, nullptr);
    EXPECT_EQ(w.HAN, nullptr);
    EXPECT_EQ(w.fontindex, nullptr);
    EXPECT_EQ(w.KSS, nullptr);
    EXPECT_EQ(w.isnormattr, TRUE);
    EXPECT_EQ(w.lastattr, FALSE);
    EXPECT_EQ(w.hanattr.bold, nullptr);
    EXPECT_EQ(w.engattr.reverse, nullptr);
    EXPECT_EQ(w.tabsize, 8);
    EXPECT_EQ(w.textjustify, 0);
    EXPECT_EQ(w.hputchbuf, 0);
    EXPECT_EQ(w.forecolor, 15);
}

namespace {
// Never called here. It only supplies a non-null address that can be told apart from a cleared
// attribute.
void some_attr(uint8_t*) {}
}  // namespace

TEST_F(Window, TemplateGivesEverythingButBoundsPointAndColours) {
    window_t t;
    // The template starts as a complete window of its own, so every field not changed below still
    // has a defined value to copy.
    ASSERT_EQ(hsetwindowpxy(&t, 0, 0, 100, 100, 1, 1, nullptr), 0);
    uint8_t glyphs[16];
    t.ENG = glyphs;
    t.hanattr.reverse = some_attr;
    t.tabsize = 4;
    t.textjustify = 2;
    t.charspace = 16;
    // This and hputchbuf must not carry over: the new window starts at its own left edge, 200,
    // with hputchbuf 0.
    t.apx = 50;
    t.hputchbuf = 9;
    window_t w;
    // Both far edges are given as sizes: 200 + 50 - 1 = 249 and 100 + 20 - 1 = 119.
    ASSERT_EQ(hsetwindowpxy(&w, 200, 100, -50, -20, 7, 3, &t), 0);
    EXPECT_EQ(w.ENG, glyphs);
    EXPECT_EQ(w.hanattr.reverse, some_attr);
    EXPECT_EQ(w.tabsize, 4);
    EXPECT_EQ(w.textjustify, 2);
    EXPECT_EQ(w.charspace, 16);
    EXPECT_EQ(w.left, 200);
    EXPECT_EQ(w.right, 249);
    EXPECT_EQ(w.bottom, 119);
    EXPECT_EQ(w.apx, 200);
    EXPECT_EQ(w.apy, 100);
    EXPECT_EQ(w.forecolor, 7);
    EXPECT_EQ(w.backcolor, 3);
    EXPECT_EQ(w.hputchbuf, 0);
}

TEST_F(Window, GotoStaysInsideTheWindow) {
    // Static because _CW still points at it when the test body returns; a local would leave that
    // pointer dangling.
    static window_t w;
    ASSERT_EQ(hsetwindowpxy(&w, 100, 50, -200, -100, 15, 0, nullptr), 0);
    _CW = &w;
    const struct {
        int16_t x, y, apx, apy;
    } cases[] = {
        {199, 99, 299, 149},                     // last column and row
        {0, 0, 100, 50},     {200, 0, 100, 50},  // one past the right edge: ignored
        {0, 100, 100, 50},   {-1, 0, 100, 50},   // no absolute positions here
        {0, -5, 100, 50},
    };
    for (auto c : cases) {
        // Goes back to the origin before each row. Without it, an ignored move after the first row
        // would still show 299,149 and not 100,50.
        hgotopxy(0, 0);
        // Set after the move to the origin, since a move that is accepted clears it. It then stays
        // 1 only if the second call was ignored.
        w.hputchbuf = 1;
        hgotopxy(c.x, c.y);
        EXPECT_EQ(w.apx, c.apx) << c.x << "," << c.y;
        EXPECT_EQ(w.apy, c.apy) << c.x << "," << c.y;
        // Positions count from the window's corner, so the limits are its width 200 and height
        // 100, not screen coordinates.
        bool moved = c.x >= 0 && c.x < 200 && c.y >= 0 && c.y < 100;
        EXPECT_EQ(w.hputchbuf, moved ? 0 : 1);
    }
}

// The flags and pointers start in the opposite state, so hnormattr has to change each one that is
// checked.
TEST_F(Window, NormattrSwitchesAllAttributesOff) {
    _CW->isnormattr = FALSE;
    _CW->lastattr = TRUE;
    _CW->hanattr.reverse = some_attr;
    _CW->engattr.bold = some_attr;
    _CW->engattr.reverse = some_attr;
    hnormattr();
    EXPECT_EQ(_CW->isnormattr, TRUE);
    EXPECT_EQ(_CW->lastattr, FALSE);
    EXPECT_EQ(_CW->hanattr.reverse, nullptr);
    EXPECT_EQ(_CW->engattr.bold, nullptr);
    EXPECT_EQ(_CW->engattr.reverse, nullptr);
}

// The two axes are independent, and only the sign of x or y counts: -5 and -1 both give the full 0
// to 639 across. An axis that is not negative keeps the bounds of w.
TEST_F(Window, CalcwinTakesANegativeAxisFromTheFullScreen) {
    window_t w;
    ASSERT_EQ(hsetwindowpxy(&w, 100, 50, 299, 149, 15, 0, nullptr), 0);
    const struct {
        int16_t x, y;
        int16_t left, right, width, top, bottom, height;
    } cases[] = {
        {0, 0, 100, 299, 200, 50, 149, 100},
        {-5, 0, 0, 639, 640, 50, 149, 100},
        {5, -1, 100, 299, 200, 0, 399, 400},
        {-1, -1, 0, 639, 640, 0, 399, 400},
    };
    for (auto c : cases) {
        window_t out;
        // Two untouched 0x77 bytes read back as the 16-bit value 0x7777, which is how the last
        // check sees that apx was not written.
        memset(&out, 0x77, sizeof out);
        _calcwin(c.x, c.y, &out, &w);
        EXPECT_EQ(out.left, c.left);
        EXPECT_EQ(out.right, c.right);
        EXPECT_EQ(out.width, c.width);
        EXPECT_EQ(out.top, c.top);
        EXPECT_EQ(out.bottom, c.bottom);
        EXPECT_EQ(out.height, c.height);
        EXPECT_EQ(out.apx, 0x7777) << "only the six bounds are written";
    }
}

// Text drawn when no adapter was found must reach the unselected connector
// (a fatal message), not a null character function.
using Unstarted = devtest::Machine;

// Sets up no window itself: _defwin must already hold the same functions and fonts that
// hsetwindowpxy gives without a template.
TEST_F(Unstarted, DefaultWindowHasItsCharacterFunctionsBeforeStartUp) {
    EXPECT_EQ(_defwin.hputchapxy, _hputch16x16);
    EXPECT_EQ(_defwin.eputchapxy, _eputch8x16);
    EXPECT_EQ(_defwin.hputfont, &_hputfont16x16);
    EXPECT_EQ(_defwin.eputfont, &_hputfont8x16);
    EXPECT_EQ(_defwin.isnormattr, TRUE);
}
