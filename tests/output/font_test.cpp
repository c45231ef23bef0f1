// The font registry: loading, slot rules, sizes, change, release, register.
#include <unistd.h>

#include "output_fixture.h"

using namespace outtest;

namespace {

// Files of chosen sizes in a scratch directory; glyph bytes count up.
class Fonts : public Output {
  protected:
    std::string dir;
    void SetUp() override {
        Output::SetUp();
        // mkdtemp writes the directory's real name over the X's, so the template must be a
        // writable array.
        char tmpl[] = "/tmp/h5fontsXXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }
    std::string file(const char* name, size_t size) {
        std::string path = dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        // Only the low byte of k * 7 + 1 is stored. As 7 is odd, the values repeat only after 256
        // bytes, so data read from a slightly wrong offset does not compare equal. A second call
        // with the same name overwrites the file.
        for (size_t k = 0; k < size; ++k) std::fputc(int(k * 7 + 1), f);
        std::fclose(f);
        return path;
    }
};

struct Kind {
    const char* name;
    size_t size;
    int16_t (*load)(int16_t, const char*);
    int16_t (*change)(int16_t);
    void (*release)(int16_t);
    // A pointer to member lets one test body reach the matching font field of whichever window is
    // current, as _CW->*k.field.
    uint8_t* window_t::*field;
    int16_t* slots;
};
// The sizes are exact file lengths. At 32 bytes a glyph, 4096 is the 128 graphic glyphs and 36096
// the 1128 symbols.
const Kind kinds[] = {
    {"ENG", 2048, loadengfont, changeengfont, releaseengfont, &window_t::ENG, &_maxengfont},
    {"EGR", 2048, loadegrfont, changeegrfont, releaseegrfont, &window_t::EGR, &_maxegrfont},
    {"HGR", 4096, loadhgrfont, changehgrfont, releasehgrfont, &window_t::HGR, &_maxhgrfont},
    {"KSS", 36096, loadkssfont, changekssfont, releasekssfont, &window_t::KSS, &_maxkssfont},
};

}  // namespace

// Failures are told apart by code: -31 for a file that cannot be opened, -32 for a wrong length,
// -21 for a slot that is out of range or taken. A successful load also makes the font current in
// the window.
TEST_F(Fonts, GlyphKinds) {
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        std::string good = file("good", k.size);
        _errorcode = 0;
        EXPECT_EQ(k.load(2, (dir + "/none").c_str()), -31);
        EXPECT_EQ(_errorcode, -31);
        EXPECT_EQ(k.load(2, file("short", k.size - 1).c_str()), -32);
        EXPECT_EQ(k.load(2, file("long", k.size + 1).c_str()), -32);
        EXPECT_EQ(_CW->*k.field, nullptr);  // failed loads leave the window alone
        EXPECT_EQ(k.load(-1, good.c_str()), -21);
        // Slots run from 0 to *k.slots - 1, so the limit itself is the first one refused.
        EXPECT_EQ(k.load(*k.slots, good.c_str()), -21);

        ASSERT_EQ(k.load(2, good.c_str()), 0);
        uint8_t* glyphs = _CW->*k.field;
        ASSERT_NE(glyphs, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(glyphs, glyphs + k.size), read_file(good));
        EXPECT_EQ(k.load(2, good.c_str()), -21);  // occupied
        EXPECT_EQ(_errorcode, -21);

        // change: empty and out-of-range slots leave the field as it is
        _CW->*k.field = nullptr;
        EXPECT_EQ(k.change(2), 0);
        EXPECT_EQ(_CW->*k.field, glyphs);
        // Slot 0 is in range but empty; it is refused like the slots outside the table.
        for (int16_t slot : {int16_t(0), int16_t(-1), *k.slots, int16_t(1000)}) EXPECT_EQ(k.change(slot), -1);
        EXPECT_EQ(_CW->*k.field, glyphs);

        // a second slot, then releasing the first leaves the second current
        ASSERT_EQ(k.load(3, good.c_str()), 0);
        uint8_t* other = _CW->*k.field;
        // Release clears the window's pointer only if it points at the released font, and here
        // slot 3 is current.
        k.release(2);
        EXPECT_EQ(_CW->*k.field, other);
        k.release(3);  // current: the window's pointer goes
        EXPECT_EQ(_CW->*k.field, nullptr);
        k.release(3);  // empty: nothing
        k.release(-5);
        EXPECT_EQ(k.change(3), -1);
        EXPECT_EQ(k.load(3, good.c_str()), 0);  // released slots load again
        // The slot tables are global, so a slot left filled would make a later load into it fail
        // with -21.
        k.release(3);
    }
}

TEST_F(Fonts, SizeCheckCanBeSwitchedOff) {
    _checkfontsize = 0;
    // With the check off, a file one byte short loads, and so does the 5000-byte one below.
    ASSERT_EQ(loadengfont(2, file("short", 2047).c_str()), 0);
    std::vector<uint8_t> want = read_file(dir + "/short");
    want.push_back(0);  // the missing byte reads as blank
    EXPECT_EQ(std::vector<uint8_t>(_CW->ENG, _CW->ENG + 2048), want);
    // The slot has to be emptied before it can be loaded again.
    releaseengfont(2);
    ASSERT_EQ(loadengfont(2, file("long", 5000).c_str()), 0);
    releaseengfont(2);
}

// The first load fixes the number of slots. Raising _maxengfont to 100 afterwards adds none, so
// slot 50 is still out of range for both loading and changing.
TEST_F(Fonts, TablesKeepTheirFirstSize) {
    std::string good = file("eng", 2048);
    ASSERT_EQ(loadengfont(0, good.c_str()), 0);  // the table exists from here on
    int16_t saved = _maxengfont;
    _maxengfont = 100;
    EXPECT_EQ(loadengfont(50, good.c_str()), -21);
    EXPECT_EQ(changeengfont(50), -1);
    _maxengfont = saved;
    releaseengfont(0);
}

TEST_F(Fonts, Hangul) {
    // The 10/4/4 layout has 10 sets of 19 initials, 4 of 21 medials and 4 of 27 finals: 190 + 84 +
    // 108 = 382 glyphs of 32 bytes, 12224 in all.
    std::string good = file("han", 12224);
    EXPECT_EQ(loadhanfont(2, file("short", 12223).c_str(), &_hinfo10x4x4), -32);
    EXPECT_EQ(loadhanfont(2, file("long", 12225).c_str(), &_hinfo10x4x4), -32);
    EXPECT_EQ(loadhanfont(2, (dir + "/none").c_str(), &_hinfo10x4x4), -31);
    EXPECT_EQ(loadhanfont(8, good.c_str(), &_hinfo10x4x4), -21);
    EXPECT_EQ(loadhanfont(-1, good.c_str(), &_hinfo10x4x4), -21);

    // Registered first so that HAN is not null, and the load has something to clear.
    linkedin_hanfont_t linked{};
    registerhanfont(&linked);
    ASSERT_EQ(loadhanfont(2, good.c_str(), &_hinfo10x4x4), 0);
    EXPECT_EQ(_CW->HAN, nullptr);  // a loaded font is no linked-in one
    std::vector<uint8_t> want = read_file(good), got;
    // The file holds the three blocks back to back: 190 * 32 = 6080, 84 * 32 = 2688 and 108 * 32 =
    // 3456 bytes.
    got.insert(got.end(), _CW->HAN1, _CW->HAN1 + 6080);
    got.insert(got.end(), _CW->HAN2, _CW->HAN2 + 2688);
    got.insert(got.end(), _CW->HAN3, _CW->HAN3 + 3456);
    EXPECT_EQ(got, want);
    EXPECT_EQ(_CW->fontindex, _fontindex10x4x4);
    EXPECT_EQ(loadhanfont(2, good.c_str(), &_hinfo10x4x4), -21);

    // another layout: its own size and its own table
    static const haninfo_t small = {1, 1, 1, _fontindex10x4x4};
    // The expected length follows from the layout passed in: one set of each kind is 67 glyphs,
    // 2144 bytes.
    ASSERT_EQ(loadhanfont(3, file("small", (19 + 21 + 27) * 32).c_str(), &small), 0);
    uint8_t* small1 = _CW->HAN1;
    EXPECT_EQ(changehanfont(4), -1);
    EXPECT_EQ(_CW->HAN1, small1);
    EXPECT_EQ(changehanfont(2), 0);
    EXPECT_EQ(std::vector<uint8_t>(_CW->HAN1, _CW->HAN1 + 32),
              std::vector<uint8_t>(want.begin(), want.begin() + 32));

    releasehanfont(3);  // not current: window untouched
    EXPECT_NE(_CW->HAN1, nullptr);
    // Slot 2 is current, so the three block pointers and the index table are cleared together.
    releasehanfont(2);
    EXPECT_EQ(_CW->HAN1, nullptr);
    EXPECT_EQ(_CW->HAN2, nullptr);
    EXPECT_EQ(_CW->HAN3, nullptr);
    EXPECT_EQ(_CW->fontindex, nullptr);
    EXPECT_EQ(_hputch16x16(0x88, 0x61, 0, 0), -1);  // nothing to draw with now
}

TEST_F(Fonts, RegisterHangulAndLatin) {
    // The buffers stay unfilled because only their addresses are compared: registering stores the
    // caller's pointers and copies no glyphs.
    uint8_t a[32], b[32], c[32];
    linkedin_hanfont_t f{a, b, c, _fontindex10x4x4};
    registerhanfont(&f);
    EXPECT_EQ(_CW->HAN, &f);
    EXPECT_EQ(_CW->HAN1, a);
    EXPECT_EQ(_CW->HAN2, b);
    EXPECT_EQ(_CW->HAN3, c);
    EXPECT_EQ(_CW->fontindex, _fontindex10x4x4);
    registerhanfont(nullptr);
    EXPECT_EQ(_CW->HAN, nullptr);
    EXPECT_EQ(_CW->HAN1, nullptr);
    EXPECT_EQ(_CW->HAN2, nullptr);
    EXPECT_EQ(_CW->HAN3, nullptr);
    EXPECT_EQ(_CW->fontindex, nullptr);
    registerengfont(a);
    EXPECT_EQ(_CW->ENG, a);
}

TEST_F(Fonts, LoadsBelongToTheCurrentWindow) {
    std::string good = file("eng", 2048);
    window_t other;
    hsetwindowpxy(&other, 0, 0, 100, 100, 15, 0, nullptr);
    window_t* saved = _CW;
    // A load sets the pointer in whichever window _CW names at that moment.
    _CW = &other;
    ASSERT_EQ(loadengfont(5, good.c_str()), 0);
    // other is a local, so _CW must stop pointing at it before the test ends.
    _CW = saved;
    EXPECT_EQ(_CW->ENG, nullptr);
    EXPECT_NE(other.ENG, nullptr);
    // other keeps its old pointer after the release, so from here on it is only compared with
    // null, not read through.
    releaseengfont(5);  // clears only the current window
    EXPECT_NE(other.ENG, nullptr);
}
