// Real Korean words typed on the two-set layout, as a typist types them
// (a complex vowel or final as two keys, a double consonant with Shift),
// through the BIOS keyboard into the line editor. The line's bytes are
// decoded by the C library's own Johab converter, not by our code.
#include <iconv.h>

#include <fstream>

#include "input_fixture.h"

namespace {

using namespace intest;

// Keys of the two-set layout, in Unicode jamo order.
const char* const initial_keys[19] = {"r", "R", "s", "e", "E", "f", "a", "q", "Q", "t",
                                      "T", "d", "w", "W", "c", "z", "x", "v", "g"};
const char* const medial_keys[21] = {"k",  "o", "i", "O",  "j",  "p",  "u", "P", "h",  "hk", "ho",
                                     "hl", "y", "n", "nj", "np", "nl", "b", "m", "ml", "l"};
const char* const final_keys[28] = {"",   "r",  "R",  "rt", "s",  "sw", "sg", "e", "f",  "fr",
                                    "fa", "fq", "ft", "fx", "fv", "fg", "a",  "q", "qt", "t",
                                    "T",  "d",  "w",  "c",  "z",  "x",  "v",  "g"};

std::string keystrokes(const std::string& word) {
    std::string keys;
    size_t p = 0;
    while (p < word.size()) {
        uint32_t cp = johab::utf8_next(word.data(), word.size(), &p);
        if (cp < 0xAC00 || cp > 0xD7A3) {
            ADD_FAILURE() << "not a syllable in " << word;
            continue;
        }
        uint32_t s = cp - 0xAC00;
        keys += initial_keys[s / 588];
        keys += medial_keys[(s / 28) % 21];
        keys += final_keys[s % 28];
    }
    return keys;
}

std::string johab_to_utf8(const char* johab) {
    iconv_t cd = iconv_open("UTF-8", "JOHAB");
    if (cd == iconv_t(-1)) {
        ADD_FAILURE() << "no JOHAB converter";
        return {};
    }
    char out[256];
    char* in = const_cast<char*>(johab);
    size_t inleft = strlen(johab), outleft = sizeof out;
    char* o = out;
    size_t r = iconv(cd, &in, &inleft, &o, &outleft);
    iconv_close(cd);
    if (r == size_t(-1)) return "<bad Johab>";
    return std::string(out, size_t(o - out));
}

class Words : public Input {};

TEST_F(Words, TwoSetTypingGivesEachWordsJohabBytes) {
    std::ifstream in(source_dir() + "/tests/input/words.txt");
    std::string word;
    int count = 0;
    while (std::getline(in, word)) {
        if (word.empty()) continue;
        SCOPED_TRACE(word);
        char line[64] = {};
        typist.type(keystrokes(word) + "{Enter}");
        EXPECT_EQ(hgetln(line, 60), 0x000D);
        EXPECT_EQ(johab_to_utf8(line), word);
        EXPECT_TRUE(_isfixed(_han));
        ++count;
    }
    EXPECT_GE(count, 300);
}

}  // namespace
