// The line editor driven by scan codes through the BIOS keyboard: the text
// it leaves, the key it returns, the cursor, and the line on the screen.
#include "input_fixture.h"

namespace {

using namespace intest;

struct LineCase {
    const char* what;
    const char* init;
    int16_t len;
    int16_t hangul, insert;
    const char* keys;
    const char* expect;
    int16_t ret = 0x000D;
    int16_t curp = -1;  // -1: not checked
    int16_t restore = 1, firstdel = 1, canceldel = 1, mistyping = 1;
};

const LineCase cases[] = {
    {"a Hangul word", "", 30, 1, 1, "gksk{Enter}", "하나"_jh},
    {"the first key replaces the text", "abc", 30, 0, 1, "x{Enter}", "x"},
    {"a move first keeps the text: insert", "abc", 30, 0, 1, "{Right}x{Enter}", "axbc"},
    {"a move first keeps the text: overwrite", "abc", 30, 0, 0, "{Right}x{Enter}", "axc"},
    {"Esc puts the text back", "abc", 30, 0, 1, "{End}def{Esc}", "abc", 0x001B},
    {"Esc without the copy erases", "abc", 30, 0, 1, "{End}d{Esc}", "", 0x001B, -1, 0},
    {"Esc without copy or erase keeps the edit", "abc", 30, 0, 1, "{End}d{Esc}", "abcd", 0x001B, -1, 0, 1, 0},
    {"Esc puts back a shorter text", "ab", 30, 0, 1, "{End}cdefg{Esc}", "ab", 0x001B, -1, 1, 1, 0},
    {"Backspace deletes a whole Hangul character", "가b"_jh, 30, 0, 1, "{Right}{BS}{Enter}", "b", 0x0D, 0},
    {"Left over a Hangul character moves two bytes", "가b"_jh, 30, 0, 1, "{End}{Left}{Left}x{Enter}",
     "x가b"_jh, 0x0D, 1},
    {"a full line loses its last character", "abcde", 5, 0, 1, "{Home}x{Enter}", "xabcd"},
    {"a full line loses both bytes of a last Hangul", "abc가"_jh, 5, 0, 1, "{Home}x{Enter}", "xabc"},
    {"no room for a syllable in the last cell", "abcdefghi", 10, 1, 1, "{End}r{Enter}", "abcdefghi", 0x0D, 9},
    {"the last cell takes Latin characters in turn", "abcdefghi", 10, 0, 1, "{End}xy{Enter}", "abcdefghiy",
     0x0D, 9},
    {"overwrite: a syllable over two Latin characters", "abcd", 30, 1, 0, "{Right}gk{Enter}", "a하d"_jh},
    {"overwrite: a syllable over a Hangul character", "a가bc"_jh, 30, 1, 0, "{Right}gk{Enter}", "a하bc"_jh},
    {"overwrite: a syllable over half of a Hangul character", "ab가c"_jh, 30, 1, 0, "{Right}gk{Enter}",
     "a하 c"_jh},
    {"overwrite: the next syllable's cells never take half a code", "abc가d"_jh, 30, 1, 0,
     "{Home}gkgk{Enter}", "하하 d"_jh},
    {"overwrite: past the end", "ab", 30, 1, 0, "{End}gkgk{Enter}", "ab하하"_jh, 0x0D, 4},
    {"a consonant then Backspace removes the slot", "abc", 30, 1, 1, "{Right}r{BS}{Enter}", "abc", 0x0D, 1},
    {"Left stores the syllable first", "ab", 30, 1, 1, "{Right}gks{Left}{Enter}", "a한b"_jh, 0x0D, 0},
    {"Right stores the syllable first", "ab", 30, 1, 1, "{Right}gks{Right}{Enter}", "a한b"_jh, 0x0D, 3},
    {"the last two cells are composed over", "abcd", 6, 1, 1, "{End}rksk{Enter}", "abcd나"_jh, 0x0D, 4},
    {"End on a full line: Latin last", "abcdef", 6, 0, 1, "{End}{Enter}", "abcdef", 0x0D, 5},
    {"End on a full line: Hangul last", "abcd가"_jh, 6, 0, 1, "{End}{Enter}", "abcd가"_jh, 0x0D, 4},
    {"Ctrl+T deletes the word and its spaces", "ab  cd", 30, 0, 1, "{^T}{Enter}", "cd"},
    {"Ctrl+Y empties the line regardless", "abc", 30, 0, 1, "{End}{^Y}{Enter}", "", 0x0D, 0, 1, 1, 0},
    {"Del deletes a whole Hangul character", "a가b"_jh, 30, 0, 1, "{Right}{Del}{Enter}", "ab"},
    {"Ctrl+Left twice", "ab cd ef", 30, 0, 1, "{End}{^Left}{^Left}x{Enter}", "ab xcd ef"},
    {"Ctrl+Right", "ab cd ef", 30, 0, 1, "{^Right}x{Enter}", "ab xcd ef"},
    {"Ctrl+Left at the start stays", "  ab", 30, 0, 1, "{Right}{^Left}{^Left}x{Enter}", "x  ab"},
    {"Home", "abc", 30, 0, 1, "{End}{Home}x{Enter}", "xabc"},
    {"moves past either end are ignored", "abc", 30, 0, 1, "{BS}{Left}{End}{Right}x{Enter}", "abcx"},
    {"Shift+Space stores the syllable and switches", "", 30, 1, 1, "gk{S-Space}ab{Enter}", "하ab"_jh},
    {"a toggle as the first key keeps the text", "abc", 30, 1, 1, "{S-Space}x{Enter}", "xabc"},
    {"Ins switches to overwrite", "abc", 30, 0, 1, "{Ins}x{Enter}", "xbc"},
    {"mistyping refused in the line", "", 30, 1, 1, "kgk{Enter}", "하"_jh, 0x0D, -1, 1, 1, 1, 0},
    {"an unbound key stores the syllable and moves past it", "ab", 30, 1, 1, "{Right}gk{Tab}x{Enter}",
     "a하ㅌb"_jh},
    // A syllable composed over the last character reaches a cell past the
    // text; the cells cleared after an edit cover it.
    {"overwrite: no half syllable left after Esc", "abc", 30, 0, 0, "{Home}{S-Space}rkrk{Del}{^T}{^Y}{Esc}",
     "abc", 0x001B},
    {"overwrite: no half syllable left after Backspace", "abc", 30, 0, 0,
     "{Home}{S-Space}rkrk{Del}{^T}{^Y}{BS}{BS}{Enter}", ""},
    {"overwrite: Del after a syllable over the last character", "abc", 30, 1, 0, "{Home}rkrk{Del}{Enter}",
     "가"_jh},
    // With an odd limit the next syllable would start in the last cell: the
    // key that starts it is refused, nothing is dropped and no blank added.
    {"insert: a third syllable does not fit in 5", "", 5, 1, 1, "rkrkrk{Enter}", "가각"_jh, 0x0D, 2},
    {"insert: a vowel starting a syllable does not fit", "", 5, 1, 1, "rkrkj{Enter}", "가가"_jh},
    {"overwrite: a third syllable does not fit in 5", "", 5, 1, 0, "rkrkrk{Enter}", "가각"_jh},
    // A first key that erases the text and is then refused still clears the
    // line on the screen.
    {"the erased text goes also when the key is refused", "abc", 30, 1, 1, "k{Enter}", "", 0x0D, 0, 1, 1, 1,
     0},
};

class Line : public Input {};

TEST_F(Line, EditingCases) {
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        settle();
        input_defaults();
        _hclrscr(0, 0, 640, 400, 0);
        _hangulmode = c.hangul;
        _insertmode = c.insert;
        _restoreline = c.restore;
        _allowfirstdelline = c.firstdel;
        _allowcanceldelline = c.canceldel;
        _allowmistyping = c.mistyping;
        hgotopxy(120, 160);
        char buf[96];
        memset(buf, 0x5A, sizeof buf);
        strcpy(buf, c.init);
        typist.type(c.keys);
        EXPECT_EQ(hgetln(buf, c.len), c.ret);
        EXPECT_STREQ(buf, c.expect);
        if (c.curp >= 0) {
            EXPECT_EQ(_curp, c.curp);
        }
        EXPECT_TRUE(_isfixed(_han));
        for (size_t i = size_t(c.len) + 1; i < sizeof buf; ++i) ASSERT_EQ(buf[i], 0x5A) << i;
        // the line on the screen is the text, blank after it
        EXPECT_EQ(cut(screen(), 120, 160, 8 * _max, 16), rendered(120, 160, buf, _max));
    }
}

TEST_F(Line, LimitAndPositionFromTheWindow) {
    hgotopxy(120, 160);
    char buf[40] = "";
    typist.type("{Enter}");
    EXPECT_EQ(hgetln(buf, 30), 0x0D);
    EXPECT_EQ(_max, 30);
    EXPECT_EQ(_px0, 120);
    EXPECT_EQ(_py0, 160);

    // a window of its own: the line is relative to it
    window_t w;
    hsetwindowpxy(&w, 100, 40, 299, 99, 15, 0, &fonted);
    _CW = &w;
    hgotopxy(80, 16);
    typist.type("{Enter}");
    EXPECT_EQ(hgetln(buf, 30), 0x0D);
    EXPECT_EQ(_max, 15);  // (200 - 80) / 8
    EXPECT_EQ(_px0, 80);
    EXPECT_EQ(_py0, 16);
    _CW = &_defwin;

    // one cell before the right edge
    hgotopxy(632, 0);
    _hangulmode = 0;
    typist.type("xy{Enter}");
    EXPECT_EQ(hgetln(buf, 30), 0x0D);
    EXPECT_EQ(_max, 1);
    EXPECT_STREQ(buf, "y");

    // a negative length, taken unsigned, leaves the window's cells as the limit
    char wide[81] = "";
    hgotopxy(560, 0);
    typist.type("abc{Enter}");
    EXPECT_EQ(hgetln(wide, -5), 0x0D);
    EXPECT_EQ(_max, 10);
    EXPECT_STREQ(wide, "abc");
}

int hook_calls;
void count_hook(int16_t*) { ++hook_calls; }

TEST_F(Line, RefusedWithoutTouchingAnything) {
    hook_calls = 0;
    _hookhgetln = count_hook;
    char buf[8] = "abc";
    EXPECT_EQ(hgetln(buf, 0), -21);
    EXPECT_EQ(_errorcode, -21);
    // more cells than the screen has columns
    window_t wide;
    hsetwindowpxy(&wide, 0, 0, 1279, 399, 15, 0, &fonted);
    _CW = &wide;
    char big[128] = "";
    EXPECT_EQ(hgetln(big, 100), -21);
    _CW = &_defwin;
    // no memory for the copy
    std::vector<void*> held;
    while (void* p = farmalloc(farcoreleft() > 4096 ? farcoreleft() - 16 : 1)) {
        held.push_back(p);
        if (!farcoreleft()) break;
    }
    while (void* p = farmalloc(1)) held.push_back(p);
    _errorcode = 0;
    EXPECT_EQ(hgetln(buf, 5), -22);
    EXPECT_EQ(_errorcode, -22);
    for (void* p : held) farfree(p);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(hook_calls, 0);
    EXPECT_EQ(_CW->textjustify, 0);
    EXPECT_EQ(screen(), std::vector<uint8_t>(640 * 400, 0));
}

int16_t hooked_keys[8];
int hooked_count;
void tab_to_enter(int16_t* key) {
    if (hooked_count < 8) hooked_keys[hooked_count++] = key ? *key : -99;
    if (key && *key == 0x09) *key = 0x0D;
}

TEST_F(Line, HookSeesUnhandledKeysAndMayEndTheEdit) {
    hooked_count = 0;
    _hookhgetln = tab_to_enter;
    char buf[16] = "abc";
    _hangulmode = 0;
    typist.type("{End}{F1}{Tab}");
    EXPECT_EQ(hgetln(buf, 10), 0x0D);
    EXPECT_STREQ(buf, "abc");
    ASSERT_EQ(hooked_count, 3);
    EXPECT_EQ(hooked_keys[0], -99);  // at the start, with no key
    EXPECT_EQ(hooked_keys[1], 0x3B00);
    EXPECT_EQ(hooked_keys[2], 0x09);
}

std::vector<std::pair<char, int16_t>> mode_calls;
void hangul_hook(int16_t m) { mode_calls.push_back({'h', m}); }
void insert_hook(int16_t m) { mode_calls.push_back({'i', m}); }

TEST_F(Line, ModeHooksAtTheStartAndOnEveryToggle) {
    mode_calls.clear();
    _hookhangulmodetoggle = hangul_hook;
    _hookinsertmodetoggle = insert_hook;
    char buf[16] = "";
    typist.type("{S-Space}{Ins}{F11}{Enter}");
    EXPECT_EQ(hgetln(buf, 10), 0x0D);
    std::vector<std::pair<char, int16_t>> expect = {{'h', 1}, {'i', 1}, {'h', 0}, {'i', 0}, {'h', 1}};
    EXPECT_EQ(mode_calls, expect);
    EXPECT_EQ(_hangulmode, 1);
    EXPECT_EQ(_insertmode, 0);
}

// Justification and the fill byte are the caller's again afterwards; while
// the edit runs the line starts at the active point and deletes shorten it.
TEST_F(Line, CallerSettingsComeBack) {
    _CW->textjustify = 1;
    _tailfillchar = '.';
    char buf[16] = "abcd";
    hgotopxy(40, 48);
    typist.type("{Del}{Enter}");
    EXPECT_EQ(hgetln(buf, 10), 0x0D);
    EXPECT_STREQ(buf, "bcd");
    EXPECT_EQ(_CW->textjustify, 1);
    EXPECT_EQ(_tailfillchar, '.');
    _CW->textjustify = 0;
    EXPECT_EQ(cut(screen(), 40, 48, 80, 16), rendered(40, 48, "bcd", 10));
}

TEST_F(Line, DeleteToTheEndWhenBound) {
    _key.delafter = 0x3B00;  // F1
    char buf[16] = "abcd";
    typist.type("{Right}{Right}{F1}{Enter}");
    EXPECT_EQ(hgetln(buf, 10), 0x0D);
    EXPECT_STREQ(buf, "ab");
}

// A syllable that hgetch left in composition has no slot in a new line; it
// must not be stored past a one-cell buffer.
TEST_F(Line, LeftoverSyllableFromTheKeyReaderIsDropped) {
    typist.type("gksk");
    EXPECT_EQ(hgetch(), 0xD0);
    EXPECT_EQ(hgetch(), 0x61);
    ASSERT_FALSE(_isfixed(_han));
    char buf[8];
    memset(buf, 0x5A, sizeof buf);
    buf[0] = 0;
    hgotopxy(0, 0);
    typist.type("{Enter}");
    EXPECT_EQ(hgetln(buf, 1), 0x0D);
    EXPECT_STREQ(buf, "");
    for (size_t i = 2; i < sizeof buf; ++i) EXPECT_EQ(buf[i], 0x5A);
}

// A text that ends in half of a two-byte code is cut before it, also when
// the limit does not reach it.
TEST_F(Line, InitialTextNeverEndsOnHalfACode) {
    struct T {
        const char* init;
        int16_t len;
        const char* expect;
    };
    const T table[] = {
        {"ab\xB0", 10, "ab"}, {"ab가"_jh, 3, "ab"}, {"ab가"_jh, 4, "ab가"_jh}, {"abcdef", 4, "abcd"}};
    _hangulmode = 0;
    _restoreline = 0;
    for (const T& t : table) {
        char buf[16];
        strcpy(buf, t.init);
        typist.type("{Enter}");
        EXPECT_EQ(hgetln(buf, t.len), 0x0D);
        EXPECT_STREQ(buf, t.expect);
    }
}

// The string steps on their own.
TEST(LineSteps, StringHelpers) {
    EXPECT_EQ(ishangul1st("a가b"_jh, 1), 1);
    EXPECT_EQ(ishangul1st("a가b"_jh, 2), 0);  // second byte
    EXPECT_EQ(ishangul1st("a가"_jh, 1), 1);
    EXPECT_EQ(ishangul1st("a\xB0", 1), 0);  // no second byte
    EXPECT_EQ(ishangul1st("a가"_jh, -1), 0);
    EXPECT_EQ(ishangul1st("a가"_jh, 3), 0);

    char s[16] = "abcdef";
    EXPECT_EQ(strins(s, 2, "XY"), s + 8);
    EXPECT_STREQ(s, "abXYcdef");
    EXPECT_EQ(strndel(s, 2, 2), s + 6);
    EXPECT_STREQ(s, "abcdef");
    EXPECT_EQ(strndel(s, 4, 3), s + 6);  // more than there is: nothing
    EXPECT_STREQ(s, "abcdef");
    _tailfillchar = '.';
    EXPECT_EQ(strndel(s, 1, 2), s + 6);  // keeps its length
    EXPECT_STREQ(s, "adef..");
    _tailfillchar = 0;

    char h[16];
    strcpy(h, "a가b"_jh);
    EXPECT_EQ(strhdel(h, 1), 1);
    EXPECT_STREQ(h, "ab");
    strcpy(h, "abc가"_jh);  // 5 bytes, limit 5
    EXPECT_EQ(strhins(h, 0, 5), 0);
    EXPECT_STREQ(h, "  abc");
    strcpy(h, "ab가"_jh);
    EXPECT_EQ(strhins(h, 0, 5), 1);  // the code at max - 3 goes whole
    EXPECT_STREQ(h, "  ab");
    strcpy(h, "abc가"_jh);
    EXPECT_EQ(streins(h, 0, 5), 1);
    EXPECT_STREQ(h, " abc");
    strcpy(h, "abcde");
    EXPECT_EQ(streins(h, 4, 5), 0);
    EXPECT_STREQ(h, "abcd ");
}

}  // namespace
