// String layout with recording character functions: wrapping, tabs, line
// feeds, justification, the last line, printf's buffer.
#include "output_fixture.h"

using namespace outtest;

namespace {

// One character as layout placed it: code (two-byte codes as c1 << 8 | c2).
struct Put {
    int code, x, y;
    bool operator==(const Put&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Put& p) {
    return o << "{" << std::hex << p.code << std::dec << " @" << p.x << "," << p.y << "}";
}
std::vector<Put> puts_;
int16_t rec_h(uint8_t c1, uint8_t c2, int16_t x, int16_t y) {
    puts_.push_back({c1 << 8 | c2, x, y});
    return 0;
}
int16_t rec_e(uint8_t c, int16_t x, int16_t y) {
    puts_.push_back({c, x, y});
    return -1;  // results are ignored: no glyph still advances
}
int scrolls, hookscrolls;
void autoscroll() { ++scrolls; }
void hookscroll(window_t* bounds, window_t* window) {
    ++hookscrolls;
    EXPECT_EQ(window, _CW);
    EXPECT_EQ(bounds->bottom, _CW->bottom);
}

const int GA = 0x8861, NA = 0x9061;

class Layout : public Output {
  protected:
    window_t win;
    void SetUp() override {
        Output::SetUp();
        puts_.clear();
        scrolls = hookscrolls = 0;
    }
    // A window at (100, 50) of the given size, recording its characters.
    void window(int w, int h) {
        ASSERT_EQ(hsetwindowpxy(&win, 100, 50, int16_t(-w), int16_t(-h), 15, 0, nullptr), 0);
        win.hputchapxy = rec_h;
        win.eputchapxy = rec_e;
        _CW = &win;
    }
    void TearDown() override { _CW = &_defwin; }
};

}  // namespace

TEST_F(Layout, Wrapping) {
    struct Case {
        const char* name;
        int width;
        const char* text;
        std::vector<Put> want;
    } cases[] = {
        // a two-byte character ending at the right edge moves on at once
        {"32 wide", 32, "가나A"_jh, {{GA, 100, 50}, {NA, 116, 50}, {'A', 100, 66}}},
        // one starting in the last cell goes to the next line
        {"24 wide", 24, "가나"_jh, {{GA, 100, 50}, {NA, 100, 66}}},
        // single bytes fill every cell
        {"letters", 24, "ABCD", {{'A', 100, 50}, {'B', 108, 50}, {'C', 116, 50}, {'D', 100, 66}}},
        // widths off the cell grid: a two-byte character may still start in
        // the last 8 pixels and run past the edge; a position on the edge
        // itself is still inside
        {"28 wide", 28, "가나"_jh, {{GA, 100, 50}, {NA, 116, 50}}},
        {"25 wide", 25, "ABCD", {{'A', 100, 50}, {'B', 108, 50}, {'C', 116, 50}, {'D', 124, 50}}},
        {"mixed", 32, "A가나"_jh, {{'A', 100, 50}, {GA, 108, 50}, {NA, 100, 66}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        puts_.clear();
        window(c.width, 100);
        hputspxy(0, 0, c.text);
        EXPECT_EQ(puts_, c.want);
    }
}

TEST_F(Layout, ControlCodes) {
    struct Case {
        const char* name;
        int width;
        int newline;  // _islinefeednewline
        const char* text;
        std::vector<Put> want;
    } cases[] = {
        {"tab stop", 200, 1, "a\tb", {{'a', 100, 50}, {'b', 164, 50}}},
        {"tab from a stop", 200, 1, "\tb", {{'b', 164, 50}}},
        {"tab past the edge", 40, 1, "a\tb", {{'a', 100, 50}, {'b', 100, 66}}},
        // without the return to the left, the stop past the edge wraps too
        {"tab past the edge, bare", 40, 0, "a\tb", {{'a', 100, 50}, {'b', 100, 82}}},
        {"line feed", 200, 1, "A\nB", {{'A', 100, 50}, {'B', 100, 66}}},
        {"bare line feed", 200, 0, "A\nB", {{'A', 100, 50}, {'B', 108, 66}}},
        {"carriage return", 200, 1, "AB\rC", {{'A', 100, 50}, {'B', 108, 50}, {'C', 100, 50}}},
        // other control bytes draw nothing and take no room
        {"skipped",
         200,
         1,
         "A\x01\x1f\x7f"
         "B",
         {{'A', 100, 50}, {'B', 108, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        puts_.clear();
        _islinefeednewline = int16_t(c.newline);
        window(c.width, 100);
        hputspxy(0, 0, c.text);
        EXPECT_EQ(puts_, c.want);
    }
}

TEST_F(Layout, ZeroTabWidthIgnoresTabs) {
    window(200, 100);
    win.tabsize = 0;
    hputspxy(0, 0, "a\tb");
    EXPECT_EQ(puts_, (std::vector<Put>{{'a', 100, 50}, {'b', 108, 50}}));
}

TEST_F(Layout, NoCtrlCodeDrawsEveryByte) {
    _noctrlcode = 1;
    window(200, 100);
    hputspxy(0, 0, "\t\n\x7f가"_jh);
    EXPECT_EQ(puts_, (std::vector<Put>{{9, 100, 50}, {10, 108, 50}, {0x7f, 116, 50}, {GA, 124, 50}}));
}

TEST_F(Layout, CountedAndCutStrings) {
    window(200, 100);
    hputsnpxy(0, 0, 3, "가나"_jh);  // the third byte is half of 나
    hputsnpxy(0, 16, 0, "A");
    hputspxy(0, 32, "AB\x88");  // lone lead byte at the end
    EXPECT_EQ(puts_, (std::vector<Put>{{GA, 100, 50}, {'A', 100, 82}, {'B', 108, 82}}));
}

TEST_F(Layout, PositionBeyondTheWindow) {
    window(640, 100);
    hputspxy(1000, 0, "AB");
    hputspxy(1000, 0, "가"_jh);
    hputspxy(0, 1000, "C");
    EXPECT_EQ(puts_, (std::vector<Put>{{'A', 732, 50}, {'B', 100, 66}, {GA, 724, 50}, {'C', 100, 134}}));
}

TEST_F(Layout, Justification) {
    window(300, 100);
    win.textjustify = 1;
    hputspxy(100, 0, "ABC");
    win.textjustify = 2;
    hputspxy(100, 16, "ABC");
    win.textjustify = 2;
    hputspxy(100, 32, "가"_jh);  // two bytes: two cells
    EXPECT_EQ(puts_, (std::vector<Put>{{'A', 188, 50},
                                       {'B', 196, 50},
                                       {'C', 204, 50},
                                       {'A', 175, 66},
                                       {'B', 183, 66},
                                       {'C', 191, 66},
                                       {GA, 183, 82}}));
}

TEST_F(Layout, TextJustifiedPastTheLeftEdgeIsCutThere) {
    struct Case {
        int justify, x;
        const char* text;
        std::vector<Put> want;
    };
    const Case cases[] = {
        // centred on 12: ABCDEF would start at -12, so A and B are not drawn
        {1, 12, "ABCDEF", {{'C', 104, 50}, {'D', 112, 50}, {'E', 120, 50}, {'F', 128, 50}}},
        // ends one pixel left of 17: starts at -32
        {2, 17, "가나다"_jh, {{0x9461, 100, 50}}},
        // a code half left of the edge goes with it
        {1, 4, "가A"_jh, {{'A', 108, 50}}},
    };
    for (const Case& c : cases) {
        window(300, 100);
        puts_.clear();
        win.textjustify = int16_t(c.justify);
        hputspxy(int16_t(c.x), 0, c.text);
        EXPECT_EQ(puts_, c.want) << c.text;
    }
    // at the screen's own left edge nothing reaches the far end of the row
    ASSERT_EQ(hsetwindowpxy(&win, 0, 0, -640, -400, 15, 0, nullptr), 0);
    win.eputchapxy = rec_e;
    _CW = &win;
    puts_.clear();
    win.textjustify = 1;
    hputspxy(8, 0, "ABCD");
    EXPECT_EQ(puts_, (std::vector<Put>{{'B', 0, 0}, {'C', 8, 0}, {'D', 16, 0}}));
}

TEST_F(Layout, NegativeCoordinatesUseTheFullScreen) {
    window(40, 32);
    // absolute (300, 20): outside the window, laid out in the full screen
    hputspxy(-300, -20, "ABCDEF");
    EXPECT_EQ(puts_.size(), 6u);
    EXPECT_EQ(puts_[5], (Put{'F', 340, 20}));
    // x relative, y absolute: wraps at the window's right edge
    puts_.clear();
    hputspxy(24, -20, "ABC");
    EXPECT_EQ(puts_, (std::vector<Put>{{'A', 124, 20}, {'B', 132, 20}, {'C', 100, 36}}));
}

TEST_F(Layout, LastLine) {
    window(200, 32);
    hputspxy(0, 16, "A\nB");  // no autoscroll: B over the same line
    EXPECT_EQ(puts_, (std::vector<Put>{{'A', 100, 66}, {'B', 100, 66}}));
    puts_.clear();
    win.autoscroll = autoscroll;
    _hookscroll = hookscroll;
    hputspxy(0, 16, "A\nB\nC");
    EXPECT_EQ(scrolls, 2);
    EXPECT_EQ(hookscrolls, 2);
    EXPECT_EQ(puts_.back(), (Put{'C', 100, 66}));
    // a line feed that still fits calls nothing
    hputspxy(0, 0, "A\nB");
    EXPECT_EQ(scrolls, 2);
}

TEST_F(Layout, LineFeedOnAPositionOfItsOwn) {
    window(200, 48);
    win.linespace = 20;
    int16_t y = 50;
    _linefeed(&win, &win, &y);
    EXPECT_EQ(y, 70);
    _linefeed(&win, &win, &y);  // 90 + 19 > 97: stays
    EXPECT_EQ(y, 70);
}

TEST_F(Layout, PositionIsLocalToEachCall) {
    window(200, 100);
    hputspxy(0, 0, "AB");
    hputspxy(0, 0, "C");
    EXPECT_EQ(puts_.back(), (Put{'C', 100, 50}));
    EXPECT_EQ(win.apx, 100);
    EXPECT_EQ(win.apy, 50);
}

TEST_F(Layout, Printf) {
    window(600, 300);
    EXPECT_EQ(hprintfpxy(10, 30, "%3d", 5), 3);
    EXPECT_EQ(puts_, (std::vector<Put>{{' ', 110, 80}, {' ', 118, 80}, {'5', 126, 80}}));
    puts_.clear();
    EXPECT_EQ(hprintfpxy(0, 0, "%s%7ld|%-10d|", "x", 1234567L, -12), 20);
}

TEST_F(Layout, PrintfCutsLongTextOnACharacterBoundary) {
    window(600, 300);
    std::string syllables;
    for (int k = 0; k < 200; ++k) syllables += "가"_jh;
    struct Case {
        std::string text;
        int len;
        size_t pairs, singles;
    } cases[] = {
        {std::string(300, 'A'), 255, 0, 255},
        {syllables, 254, 127, 0},        // 255th byte would be half a code
        {"A" + syllables, 255, 127, 1},  // fits exactly
        {"AB" + syllables, 254, 126, 2},
    };
    for (const Case& c : cases) {
        puts_.clear();
        EXPECT_EQ(hprintfpxy(0, 0, "%s", c.text.c_str()), c.len);
        size_t pairs = 0, singles = 0;
        for (const Put& p : puts_) (p.code > 0xFF ? pairs : singles)++;
        EXPECT_EQ(pairs, c.pairs);
        EXPECT_EQ(singles, c.singles);
    }
}
