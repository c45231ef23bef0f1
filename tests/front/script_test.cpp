// Key scripts: each line kind, chords, typing and the errors.
#include <gtest/gtest.h>

#include "script.h"

using front::Step;
using Bytes = std::vector<uint8_t>;

namespace {

// The bytes of a one-line script that must parse.
Bytes bytes_of(const std::string& line) {
    std::vector<Step> steps;
    front::ScriptError e;
    // These are EXPECT and not ASSERT because a failed ASSERT returns without a value, which a
    // function returning Bytes cannot do, so the code below must cope with a failed parse.
    EXPECT_TRUE(front::parse_script(line, &steps, &e)) << line << ": " << e.message;
    EXPECT_EQ(steps.size(), 1u) << line;
    // Keeps steps[0] from being read when there is no step. The empty result would equal the
    // expected bytes of a bare type line, so there only the checks above report the failure.
    if (steps.size() != 1) return {};
    EXPECT_EQ(steps[0].kind, Step::Kind::send);
    return steps[0].bytes;
}

}  // namespace

// A key sends its code going down and the same code with 0x80 set going up, so a gives 0x1E, 0x9E;
// a key with an 0xE0 prefix sends the prefix before both. In a chord the modifiers go down in the
// order written and come up in reverse, around the key: ctrl+alt+Del is 0x1D, 0x38, the four bytes
// of Del, 0xB8, 0x9D. A press line sends just the down codes, a release line just the up codes,
// and a repeat count of 3 gives three downs and one up.
TEST(Script, KeyLines) {
    const struct {
        const char* line;
        Bytes bytes;
    } cases[] = {
        {"key a", {0x1E, 0x9E}},
        {"key A", {0x1E, 0x9E}},  // a letter names its key, not Shift with it
        {"key 7", {0x08, 0x88}},
        {"key /", {0x35, 0xB5}},
        {"key Enter", {0x1C, 0x9C}},
        {"key esc", {0x01, 0x81}},
        {"key Space", {0x39, 0xB9}},
        {"key Backspace", {0x0E, 0x8E}},
        {"key Tab", {0x0F, 0x8F}},
        {"key Up", {0xE0, 0x48, 0xE0, 0xC8}},
        {"key Del", {0xE0, 0x53, 0xE0, 0xD3}},
        {"key Ins", {0xE0, 0x52, 0xE0, 0xD2}},
        {"key F1", {0x3B, 0xBB}},
        {"key F11", {0x57, 0xD7}},
        {"key F12", {0x58, 0xD8}},
        {"key Shift", {0x2A, 0xAA}},
        {"key Ctrl", {0x1D, 0x9D}},
        {"key Alt", {0x38, 0xB8}},
        {"key ?", {0x2A, 0x35, 0xB5, 0xAA}},  // a shifted character holds Shift
        {"key #", {0x2A, 0x04, 0x84, 0xAA}},  // a name, not a comment
        {"key Alt+n", {0x38, 0x31, 0xB1, 0xB8}},
        {"key Alt+X", {0x38, 0x2D, 0xAD, 0xB8}},
        {"key Shift+Space", {0x2A, 0x39, 0xB9, 0xAA}},
        {"key Ctrl+Left", {0x1D, 0xE0, 0x4B, 0xE0, 0xCB, 0x9D}},
        {"key ctrl+alt+Del", {0x1D, 0x38, 0xE0, 0x53, 0xE0, 0xD3, 0xB8, 0x9D}},
        {"key Shift+!", {0x2A, 0x02, 0x82, 0xAA}},  // Shift only once
        {"key Ctrl++", {0x1D, 0x2A, 0x0D, 0x8D, 0xAA, 0x9D}},
        {"  key a   # trailing comment", {0x1E, 0x9E}},
        {"key a\r", {0x1E, 0x9E}},
        {"press d", {0x20}},
        {"release d", {0xA0}},
        {"press Alt+d", {0x38, 0x20}},
        {"release Alt+d", {0xA0, 0xB8}},
        {"press Right", {0xE0, 0x4D}},
        {"repeat Right 3", {0xE0, 0x4D, 0xE0, 0x4D, 0xE0, 0x4D, 0xE0, 0xCD}},
        {"repeat Shift+a 2", {0x2A, 0x1E, 0x1E, 0x9E, 0xAA}},
        {"type", {}},
        {"type aB", {0x1E, 0x9E, 0x2A, 0x30, 0xB0, 0xAA}},
        {"type  1", {0x39, 0xB9, 0x02, 0x82}},  // the text starts after one blank
        {"type a#:", {0x1E, 0x9E, 0x2A, 0x04, 0x84, 0xAA, 0x2A, 0x27, 0xA7, 0xAA}},
        {"type \\|", {0x2B, 0xAB, 0x2A, 0x2B, 0xAB, 0xAA}},
    };
    for (const auto& c : cases) EXPECT_EQ(bytes_of(c.line), c.bytes) << c.line;
}

TEST(Script, TypeCoversEveryPrintableCharacter) {
    // The US keyboard row by row: the code of the row's first key, and the
    // row's characters plain and with Shift.
    const struct {
        uint8_t first;
        // Index k in either string stands for the key with code first + k, so the two must stay
        // aligned. The last row's empty string marks Space as having no shifted character of its
        // own.
        const char *plain, *shifted;
    } rows[] = {{0x02, "1234567890-=", "!@#$%^&*()_+"},
                {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
                {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
                {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
                {0x39, " ", ""}};
    // Runs from 0x20 to 0x7E, the 95 printable ASCII characters; 0x7F is the DEL control code.
    for (int c = ' '; c < 0x7F; ++c) {
        Bytes want;
        for (const auto& r : rows)
            for (int k = 0; r.plain[k]; ++k) {
                // For e, at index 2 of the second row, this is 0x10 + 2 = 0x12, and its release is
                // 0x92.
                uint8_t code = uint8_t(r.first + k);
                if (r.plain[k] == c) want = {code, uint8_t(code | 0x80)};
                // Shift encloses the key, so ! becomes 0x2A, 0x02, 0x82, 0xAA.
                if (r.shifted[0] && r.shifted[k] == c) want = {0x2A, code, uint8_t(code | 0x80), 0xAA};
            }
        // Checks the table and not the parser: a character missing from the rows would leave
        // nothing to compare with.
        ASSERT_FALSE(want.empty()) << char(c);
        // For a space the line ends in two blanks, and the second must be typed, not trimmed; for
        // # the character must be typed, not start a comment.
        EXPECT_EQ(bytes_of("type " + std::string(1, char(c))), want) << char(c);
    }
}

TEST(Script, OtherLinesCommentsAndLineNumbers) {
    std::vector<Step> steps;
    front::ScriptError e;
    ASSERT_TRUE(
        front::parse_script("# a comment\n"
                            "\n"
                            "wait 250\n"
                            "   #indented\n"
                            "shot out/a.png   # the list\n"
                            "dump page0.bin\n"
                            "wait 0.5\n"
                            "key x\n"
                            "wait 3600000",
                            &steps, &e));
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(steps[0].kind, Step::Kind::wait);
    EXPECT_EQ(steps[0].ms, 250);
    EXPECT_EQ(steps[0].line, 3);
    EXPECT_EQ(steps[1].kind, Step::Kind::shot);
    // The trailing comment and the blanks before it are not part of the path.
    EXPECT_EQ(steps[1].path, "out/a.png");
    EXPECT_EQ(steps[1].line, 5);
    EXPECT_EQ(steps[2].kind, Step::Kind::dump);
    EXPECT_EQ(steps[2].path, "page0.bin");
    EXPECT_EQ(steps[3].ms, 0.5);
    EXPECT_EQ(steps[4].line, 8);
    // The upper limit itself is accepted; ErrorsNameTheirLine has 3600001 refused.
    EXPECT_EQ(steps[5].ms, 3600000);
}

TEST(Script, ByteOrderMarkAtTheStartIsSkipped) {
    // Editors on some systems start UTF-8 text with one; line 1 is still a command.
    std::vector<Step> steps;
    front::ScriptError e;
    // A hex escape takes in every hex digit that follows, so these literals work only because the
    // text after \xBF starts with k or #; a command such as dump would need the literal split
    // there.
    ASSERT_TRUE(front::parse_script("\xEF\xBB\xBFkey a\r\nkey b\r\n", &steps, &e)) << e.message;
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].bytes, (Bytes{0x1E, 0x9E}));
    EXPECT_EQ(steps[0].line, 1);
    // The vector still holds two steps from the parse above, so finding it empty also shows that a
    // parse discards earlier results.
    ASSERT_TRUE(front::parse_script("\xEF\xBB\xBF# only a comment", &steps, &e)) << e.message;
    EXPECT_TRUE(steps.empty());
}

TEST(Script, ErrorsNameTheirLine) {
    const struct {
        const char* text;
        int line;
        const char* message;
    } cases[] = {
        {"key a\nkey Foo", 2, "unknown key 'Foo'"},
        {"hit a", 1, "unknown command 'hit'"},
        {"KEY a", 1, "unknown command 'KEY'"},
        {"key", 1, "key needs a key name"},
        {"key # nothing", 1, "unexpected 'nothing' after key"},
        {"key Alt+", 1, "unknown key 'Alt+'"},
        {"key Alt+Foo", 1, "unknown key 'Foo'"},
        {"key a b", 1, "unexpected 'b' after key"},
        {"\n\n\nrepeat a", 4, "repeat needs a count"},
        {"repeat a 0", 1, "bad repeat count '0'"},
        {"repeat a x", 1, "bad repeat count 'x'"},
        {"wait", 1, "wait needs milliseconds"},
        {"wait -5", 1, "bad time '-5' (0 to 3600000 ms)"},
        {"wait 5ms", 1, "bad time '5ms' (0 to 3600000 ms)"},
        // A longer wait would keep the player stepping the clock for hours.
        {"wait 3600001", 1, "bad time '3600001' (0 to 3600000 ms)"},
        {"wait 1e9", 1, "bad time '1e9' (0 to 3600000 ms)"},
        {"\xEF\xBB\xBFkey a\n\xEF\xBB\xBFkey b", 2, "unknown command '\xEF\xBB\xBFkey'"},
        {"shot", 1, "shot needs a file name"},
        {"dump a b", 1, "unexpected 'b' after dump"},
        {"type caf\xc3\xa9", 1, "cannot type '\xc3' on a US keyboard"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a line or message left by the previous one cannot satisfy the
        // checks.
        std::vector<Step> steps;
        front::ScriptError e;
        EXPECT_FALSE(front::parse_script(c.text, &steps, &e)) << c.text;
        EXPECT_EQ(e.line, c.line) << c.text;
        EXPECT_EQ(e.message, c.message) << c.text;
    }
}
