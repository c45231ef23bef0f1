// BIOS key access, the toggle keys, the key queue and the Hangul key reader,
// driven by scan codes through the stand-in's keyboard.
#include "input_fixture.h"

namespace {

using namespace intest;

class Keys : public Input {};

// The scan codes are all queued first and then delivered until none is pending, so the shift flags
// and the BIOS key buffer are up to date on return. A key sent without its release code (the code
// with 0x80 added) stays down for later calls.
void deliver(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) pc::kbd_send(b);
    while (pc::kbd_pending()) pc::kbd_deliver();
}

// getxch gives the character byte alone when there is one, so "a" is 0x61 without its scan code. A
// key with no character gives the whole BIOS word, scan code on top: 0x4B00 for Left.
TEST_F(Keys, GetxchGivesCharactersOrScanCodes) {
    struct K {
        const char* keys;
        std::vector<std::vector<uint8_t>> raw;  // or these bytes as one press
        int16_t expected;
    };
    const std::vector<K> table = {
        {"a", {}, 0x61},
        {"A", {}, 0x41},
        {"{Left}", {}, 0x4B00},
        {"{F11}", {}, 0x5700},
        {"{^T}", {}, 0x0014},
        {"{Enter}", {}, 0x000D},
        {"{^Left}", {}, 0x7300},
        // Alt with 2 0 0 on the keypad: a character byte above 0x7F
        {nullptr, {{SC_ALT, 0x50, 0xD0, 0x52, 0xD2, 0x52, 0xD2, SC_ALT | 0x80}}, 0x00C8},
        // Ctrl+Break leaves the word 0
        {nullptr, {{SC_CTRL, 0xE0, 0x46}, {0xE0, 0xC6, SC_CTRL | 0x80}}, -1},
    };
    for (const K& k : table) {
        SCOPED_TRACE(k.keys ? k.keys : "raw");
        if (k.keys)
            typist.type(k.keys);
        else
            for (const auto& g : k.raw) typist.groups.push_back(g);
        // 0x00C8 also pins the sign: if the character byte 200 were sign-extended it would come
        // back as -56, and could then be mistaken for a special value like the -1 of Ctrl+Break.
        EXPECT_EQ(getxch(), k.expected);
    }
}

// A nonzero _unbegotext counts as a waiting key. getxch hands it out and sets it back to 0, so it
// is delivered once.
TEST_F(Keys, PushBackKeyComesFirstAndIsCleared) {
    EXPECT_EQ(keypressed(), 0);
    _unbegotext = 0x4700;
    EXPECT_EQ(keypressed(), 1);
    // The BIOS buffer is still empty, so the 1 from keypressed comes from the pushed-back word
    // alone.
    EXPECT_EQ(pc::bios_keys_buffered(), 0u);
    EXPECT_EQ(getxch(), 0x4700);
    EXPECT_EQ(_unbegotext, 0);
    EXPECT_EQ(keypressed(), 0);
}

// A narrow mask gives 0 or 1: left Shift is bit 1 of the BIOS flags, value 2, yet shiftstatus(3)
// is 1. The mask 0xFF gives the flag byte itself.
TEST_F(Keys, ShiftStatus) {
    deliver({SC_LSHIFT});
    EXPECT_EQ(shiftstatus(3), 1);
    // Left Shift goes up and right Shift goes down, so the same mask 3 now has to match through
    // the other bit.
    deliver({SC_LSHIFT | 0x80, SC_RSHIFT});
    EXPECT_EQ(shiftstatus(3), 1);
    EXPECT_EQ(shiftstatus(0xFF) & 0xFF, pc::bios_shift_flags());
    deliver({SC_RSHIFT | 0x80, SC_CTRL});
    EXPECT_EQ(shiftstatus(3), 0);
    EXPECT_EQ(shiftstatus(4), 1);
    EXPECT_EQ(shiftstatus(0xFF) & 0xFF, pc::bios_shift_flags());
    deliver({SC_CTRL | 0x80});
    // Only the low four bits (both Shifts, Ctrl, Alt) are compared, which leaves the lock states
    // out.
    EXPECT_EQ(shiftstatus(0xFF) & 0x0F, 0);
}

TEST(ToggleKeys, CheckHanKey) {
    struct T {
        int16_t key, shift, expected;
    };
    // Space needs either Shift and tolerates other bits, so 4 | 1 matches and 4 alone does not.
    // F11 (0x5700) needs Shift and Alt up but ignores the lock bits, so 0x60 matches and 8 does
    // not. Key 0 must not match the empty entry that ends the table.
    const T table[] = {
        {0x20, 0, 0},   {0x20, 1, 1},        {0x20, 2, 1},   {0x20, 3, 1},   {0x20, 4 | 1, 1},
        {0x20, 4, 0},   {0x20, 0x40 | 1, 1}, {0x5700, 0, 1}, {0x5700, 1, 0}, {0x5700, 0x60, 1},
        {0x5700, 8, 0}, {0x61, 1, 0},        {0, 0, 0},
    };
    for (const T& t : table)
        EXPECT_EQ(checkhankey(t.key, t.shift), t.expected) << std::hex << t.key << " " << t.shift;
    // the first empty entry ends the table
    hankey_t saved = _hankey[1];
    _hankey[1] = {0, 0};
    // The F11 entry now sits behind an empty one, so it would be found only if the search ran past
    // the end mark.
    _hankey[2] = {0x5700, 0};
    EXPECT_EQ(checkhankey(0x5700, 0), 0);
    // The table is global and this test has no fixture to reset it; without this, F11 would stop
    // toggling for whatever runs next.
    _hankey[1] = saved;
    _hankey[2] = {0, 0};
}

TEST(KeyQueue, FirstInFirstOutWithKinds) {
    // Equal indices mean an empty queue.
    _keylast = _keyfirst = 0;
    _charkind = 7;
    // Each round pushes and pops three entries, so the third round uses places 6, 7 and 0.
    for (int round = 0; round < 4; ++round) {  // crosses the wrap at 8
        _hgetch_pushkey(0xB0, 1);
        _hgetch_pushkey(0x61, 2);
        _hgetch_pushkey(0x0D, 0);
        EXPECT_EQ(_hgetch_popkey(), 0xB0);
        EXPECT_EQ(_charkind, 1);
        EXPECT_EQ(_hgetch_popkey(), 0x61);
        EXPECT_EQ(_charkind, 2);
        EXPECT_EQ(_hgetch_popkey(), 0x0D);
        EXPECT_EQ(_charkind, 0);
        // 5 is none of the kinds pushed above, so a pop from the empty queue that touched
        // _charkind would show.
        _charkind = 5;
        EXPECT_EQ(_hgetch_popkey(), -1);
        EXPECT_EQ(_charkind, 5);
    }
}

// The case of the letter passed in is ignored; the Shift key's state at the time of the call picks
// the jamo. 'q' gives 0x89 with Shift down and 0x88 with it up, while 'A' without Shift and 'a'
// with it both give 0x87. Characters that are not letters come back unchanged.
TEST_F(Keys, Alpha2hanFoldsCaseByTheShiftKeys) {
    struct A {
        int16_t ch;
        bool shift;
        int16_t expected;
    };
    const A table[] = {
        {0x41, false, 0x87}, {0x61, true, 0x87}, {'q', true, 0x89},  {'q', false, 0x88},
        {'1', false, '1'},   {'1', true, '1'},   {' ', false, ' '},  {0x7F, false, 0x7F},
        {0x0D, false, 0x0D}, {0x7E, false, '~'}, {'O', false, 0xA2}, {'o', true, 0xA4},
    };
    for (const A& a : table) {
        // Shift is held around the call because alpha2han reads it from the keyboard, not from an
        // argument. It is released after each row so that the next starts with it up.
        if (a.shift) deliver({SC_LSHIFT});
        EXPECT_EQ(alpha2han(a.ch), a.expected) << a.ch << (a.shift ? " shifted" : "");
        if (a.shift) deliver({SC_LSHIFT | 0x80});
    }
}

// Every letter, typed as a keyboard would with Caps Lock off and on and
// Shift up and down: the jamo is the layout's entry for the Shift state
// alone (Caps Lock changes the letter the BIOS gives, never the jamo).
TEST_F(Keys, CapsLockNeverChangesTheJamoOfAnyLetter) {
    const char* letters = "qwertyuiopasdfghjklzxcvbnm";
    // Make codes in the same order as letters. They jump where a keyboard row ends: p is 0x19 and
    // a is 0x1E.
    const uint8_t scans[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20,
                             0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
    for (int caps = 0; caps < 2; ++caps) {
        // One press and release turns Caps Lock on for the whole second pass; the same pair after
        // the loops turns it off again.
        if (caps) deliver({0x3A, 0xBA});
        for (int shift = 0; shift < 2; ++shift)
            for (int i = 0; i < 26; ++i) {
                char l = letters[i];
                if (shift) deliver({SC_LSHIFT});
                deliver({scans[i], uint8_t(scans[i] | 0x80)});
                // Reading with _bioskey(0) also takes the key out of the BIOS buffer, so the next
                // letter is read alone.
                int16_t ch = int16_t(_bioskey(0) & 0xFF);
                // Caps Lock and Shift cancel each other: 'q' (0x71) becomes 'Q' (0x51) when
                // exactly one of them is on.
                EXPECT_EQ(ch, (caps != shift) ? l - 32 : l) << l << " caps " << caps << " shift " << shift;
                // The table starts at 0x20. With Caps Lock on and Shift up the BIOS gives 'Q', but
                // the expected entry is still that of 'q', 0x71 - 0x20 = 0x51.
                EXPECT_EQ(alpha2han(ch), _alpha2hantbl2[(shift ? l - 32 : l) - 0x20])
                    << l << " caps " << caps << " shift " << shift;
                if (shift) deliver({SC_LSHIFT | 0x80});
            }
    }
    deliver({0x3A, 0xBA});
}

// ---- hgetch ---------------------------------------------------------------------

struct Out {
    // kind is _charkind after the call: 1 for the first byte of a syllable, 2 for its second byte,
    // 0 for an ordinary key.
    int16_t code, kind;
    bool operator==(const Out& o) const { return code == o.code && kind == o.kind; }
};
std::ostream& operator<<(std::ostream& os, const Out& o) {
    return os << std::hex << "(" << o.code << "," << o.kind << ")";
}

class Reader : public Input {};

// A syllable comes out only when a later key finishes it. In "gksk" the last vowel takes the final
// consonant along as its own initial, so 0xD061 is handed out and 0x9061 stays in composition. A
// toggle key finishes the syllable too, but is not itself returned.
TEST_F(Reader, HgetchHandsOutBytesAndKeys) {
    struct H {
        int16_t mode;
        const char* keys;
        std::vector<Out> out;
        uint16_t composing;  // 0: nothing left
        int16_t mode_after;
    };
    const std::vector<H> table = {
        {1, "gksk", {{0xD0, 1}, {0x61, 2}}, 0x9061, 1},
        {1, "gk{Enter}", {{0xD0, 1}, {0x61, 2}, {0x0D, 0}}, 0, 1},
        {1, "gk1", {{0xD0, 1}, {0x61, 2}, {0x31, 0}}, 0, 1},
        {1, "g{BS}{BS}", {{0x08, 0}}, 0, 1},
        {1, "{S-Space}x", {{'x', 0}}, 0, 0},
        {1, "{F11}x", {{'x', 0}}, 0, 0},
        {0, "{S-Space}r", {{0x88, 1}, {0x41, 2}, {0x1B, 0}}, 0, 1},  // ended by Esc below
        {1, "gks{S-Space}", {{0xD0, 1}, {0x65, 2}}, 0, 0},
        {0, "ab", {{'a', 0}, {'b', 0}}, 0, 0},
        {1, "{Left}", {{0x4B00, 0}}, 0, 1},
        {1, "gk{Left}", {{0xD0, 1}, {0x61, 2}, {0x4B00, 0}}, 0, 1},
        {1, "{^T}", {{0x14, 0}}, 0, 1},
    };
    for (const H& h : table) {
        SCOPED_TRACE(h.keys);
        // Rows may leave a syllable behind, as the first does, so each one starts from a reset
        // state. The row's mode is set after the defaults so that it stands.
        settle();
        input_defaults();
        _hangulmode = h.mode;
        typist.type(h.keys);
        if (h.out.back().code == 0x1B) typist.type("{Esc}");
        std::vector<Out> got;
        // hgetch is called once per expected result; a further call could run out of keys and
        // throw pc::NoInput.
        for (size_t i = 0; i < h.out.size(); ++i) {
            size_t pending = typist.groups.size();
            int16_t c = hgetch();
            got.push_back({c, _charkind});
            // the second byte and the key after it come without waiting
            if (i > 0 && h.out[i].kind != 1 && h.out[i - 1].kind != 0) {
                // For "gk{Enter}" this covers 0x61 and 0x0D: Enter was already read to finish the
                // syllable, and both then waited in the key queue.
                EXPECT_EQ(typist.groups.size(), pending);
            }
        }
        EXPECT_EQ(got, h.out);
        char b[2];
        _combinehancode(b, 0, _han);
        // The bytes are made unsigned before they are joined, since a Johab lead byte is above
        // 0x7F and would be negative as a signed char.
        EXPECT_EQ(_isfixed(_han) ? 0 : (uint8_t(b[0]) << 8 | uint8_t(b[1])), h.composing);
        EXPECT_EQ(_hangulmode, h.mode_after);
    }
}

// hclearkeybuf raises _clearkeybuf, and the next hgetch lowers it again. The two queued bytes must
// be gone by then, while "x", typed after the request, still comes through.
TEST_F(Reader, ClearedQueueIsDroppedBeforeTheNextRead) {
    _hgetch_pushkey(0xB0, 1);
    _hgetch_pushkey(0x61, 2);
    hclearkeybuf();
    EXPECT_EQ(_clearkeybuf, 1);
    _hangulmode = 0;
    typist.type("x");
    EXPECT_EQ(hgetch(), 'x');
    EXPECT_EQ(_charkind, 0);
    EXPECT_EQ(_clearkeybuf, 0);
    EXPECT_EQ(_hgetch_popkey(), -1);
}

// The syllable being composed blinks at the active point until a key
// finishes it.
TEST_F(Reader, ComposingSyllableIsShownAtTheActivePoint) {
    hgotopxy(100, 48);
    typist.type("gks");
    // The keys run out while the syllable is still open, so the exception leaves the screen as it
    // was in the middle of the wait.
    EXPECT_THROW(hgetch(), pc::NoInput);
    std::vector<uint8_t> cell = cut(screen(), 100, 48, 16, 16);
    // The wait may stop in either blink phase, so the plain and the reversed picture both count.
    EXPECT_TRUE(cell == rendered(100, 48, "한"_jh, 2) || cell == rendered(100, 48, "한"_jh, 2, true));
    // Guards the check above: if the font drew both syllables alike, a lost final consonant would
    // go unnoticed.
    EXPECT_NE(rendered(100, 48, "한"_jh, 2), rendered(100, 48, "하"_jh, 2));
    EXPECT_TRUE(cut(screen(), 116, 48, 16, 16) == std::vector<uint8_t>(256, 0));
}

TEST_F(Reader, NothingIsDrawnWithoutCursor) {
    _showcursor = 0;
    hgotopxy(100, 48);
    typist.type("gks");
    EXPECT_THROW(hgetch(), pc::NoInput);
    EXPECT_EQ(screen(), std::vector<uint8_t>(640 * 400, 0));
}

TEST_F(Reader, BackspaceToEmptyRedrawsTheTextUnderTheCursor) {
    hgotopxy(100, 48);
    // The text the cursor covers. The first Backspace empties the composition, and the second is
    // returned as a key.
    _scrbufp = "AB";
    typist.type("g{BS}{BS}");
    EXPECT_EQ(hgetch(), 0x08);
    // both halves of the syllable's cells were redrawn from the text
    EXPECT_EQ(cut(screen(), 100, 48, 16, 16), rendered(100, 48, "AB", 2));
}

// ---- Drawing of the cursor cell, seen at the glyph connectors ------------------------------

struct Drawn {
    int x, y, width, fore;
    bool reverse;
    long tick;
};
std::vector<Drawn> drawn;
std::string events;
void rec(int16_t x, int16_t y, int width, int16_t fore) {
    // The attribute hook for the glyph's width tells whether this call belongs to the reversed
    // phase, since the connector's own arguments do not.
    bool rev = width == 16 ? _CW->hanattr.reverse != nullptr : _CW->engattr.reverse != nullptr;
    drawn.push_back({x, y, width, fore, rev, biosclock()});
    events += 'D';
}
void rec16(int16_t x, int16_t y, const uint8_t*, int16_t fore, int16_t) { rec(x, y, 16, fore); }
void rec8(int16_t x, int16_t y, const uint8_t*, int16_t fore, int16_t) { rec(x, y, 8, fore); }
// The window stores the address of a connector variable, not the function, so these have to
// outlive each test's window.
hputfont_t recorder16 = rec16, recorder8 = rec8;

class Cursor : public Input {
  protected:
    void SetUp() override {
        Input::SetUp();
        _CW->hputfont = &recorder16;
        _CW->eputfont = &recorder8;
        drawn.clear();
        events.clear();
    }
    void delay(int polls) {
        // An empty group is a poll that brings no key, which lets the clock run on. Groups are
        // taken in order, so the delay has to be queued before the keys it holds back.
        for (int i = 0; i < polls; ++i) typist.groups.push_back({});
    }
};

// The cursor is drawn reversed first and then alternates, each phase lasting 6 or 7 BIOS ticks,
// about a third of a second.
TEST_F(Cursor, BlinkPhasesFollowTheClock) {
    hgotopxy(40, 32);
    _hangulmode = 0;
    delay(100);
    typist.type("x");
    EXPECT_EQ(hgetch(), 'x');
    // Four is the least that leaves one full phase to time, and it keeps size() - 2 below in
    // range.
    ASSERT_GE(drawn.size(), 4u);
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].x, 40);
        EXPECT_EQ(drawn[i].y, 32);
        // the last two: hidden at the key, and removed
        if (i + 2 < drawn.size()) {
            EXPECT_EQ(drawn[i].reverse, i % 2 == 0) << i;
        }
        // The phase running when the key arrives is cut short, so the gap before the last two
        // drawings is not timed.
        if (i + 3 < drawn.size()) {
            EXPECT_GE(drawn[i + 1].tick - drawn[i].tick, 6) << i;
            EXPECT_LE(drawn[i + 1].tick - drawn[i].tick, 7) << i;
        }
    }
    EXPECT_FALSE(drawn.back().reverse);
    EXPECT_FALSE(drawn[drawn.size() - 2].reverse);
}

TEST_F(Cursor, CursorColourOnlyWhileShown) {
    hsetbufcursor(nullptr, nullptr, 0);
    EXPECT_EQ(_cursorcolor, 0);
    hgotopxy(40, 32);
    delay(60);
    typist.type("gk{Enter}");
    EXPECT_EQ(hgetch(), 0xD0);
    int shown = 0;
    for (const Drawn& d : drawn) {
        // Reversed drawings use the cursor colour 0, the others the window's own 15. The window's
        // colour has to be back in place once hgetch returns.
        EXPECT_EQ(d.fore, d.reverse ? 0 : 15);
        shown += d.reverse;
    }
    EXPECT_GT(shown, 0);
    EXPECT_EQ(_CW->forecolor, 15);
}

int hooks;
void restarting_hook() {
    events += 'H';
    ++hooks;
    hrestartcursor();
}

// hrestartcursor, called from the wait hook, ends the current phase at once instead of after its 6
// ticks, so every hook call is followed by a new drawing.
TEST_F(Cursor, RestartingWaitHookEndsEveryPhase) {
    _hookhwaitkey = restarting_hook;
    hooks = 0;
    _hangulmode = 0;
    hgotopxy(40, 32);
    delay(10);
    typist.type("x");
    EXPECT_EQ(hgetch(), 'x');
    // one phase per hook call: drawing and hook alternate until the key
    ASSERT_GE(hooks, 3);
    std::string expect;
    for (int i = 0; i < hooks; ++i) expect += "DH";
    EXPECT_EQ(events.substr(0, expect.size()), expect);
    EXPECT_EQ(events.substr(expect.size()), "DD");  // hidden at the key, removed
}

TEST_F(Cursor, RightEdge) {
    const char* han = "한"_jh;
    // The composition as __hwaitkey takes it. With empty, the text at the cursor is drawn; with
    // ga, the syllable in composition is drawn instead.
    uint8_t empty[3] = {0x80, 0xA0, 0xC0}, ga[3] = {0x81, 0xA1, 0xC0};
    _hangulmode = 0;

    // a two-byte character with one cell left, away from the active point: a space
    typist.type("x");
    // The first two arguments are offsets from the active point; the calls with 0, 0 below draw
    // relative to where hgotopxy put it.
    EXPECT_EQ(__hwaitkey(632, 0, empty, han, 0), 'x');
    for (const Drawn& d : drawn) EXPECT_TRUE(d.width == 8 && d.x == 632 && d.y == 0);

    // the same at the active point: it moves to the next line and draws there
    drawn.clear();
    hgotopxy(632, 0);
    typist.type("x");
    EXPECT_EQ(__hwaitkey(0, 0, empty, han, 0), 'x');
    // A 16-pixel character at 632 would end at 648, past the 640-pixel line, so the active point
    // itself moves one 16-pixel line down to x 0.
    EXPECT_EQ(_CW->apx, 0);
    EXPECT_EQ(_CW->apy, 16);
    for (const Drawn& d : drawn) EXPECT_TRUE(d.width == 16 && d.x == 0 && d.y == 16);

    // a syllable in composition with one cell left: next line, active point kept
    drawn.clear();
    hgotopxy(632, 32);
    typist.type("x");
    EXPECT_EQ(__hwaitkey(0, 0, ga, "", 0), 'x');
    // Here only the drawing wraps, to y 32 + 16 = 48; the active point stays until the syllable is
    // finished.
    EXPECT_EQ(_CW->apx, 632);
    EXPECT_EQ(_CW->apy, 32);
    for (const Drawn& d : drawn) EXPECT_TRUE(d.width == 16 && d.x == 0 && d.y == 48);
}

}  // namespace
