// Every loss an Alt+W can meet, from a set as the editor hands it over to
// the message the editor shows for it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fontfile.h"
#include "main_file.h"
#include "screen.h"

namespace {

// A blank image block of w x h at bit phase 0.
std::vector<uint8_t> block(int w, int h) {
    int row = (w + 14) / 8;
    std::vector<uint8_t> b(8 + size_t(h * row), 0);
    b[0] = uint8_t(w), b[2] = uint8_t(h), b[6] = uint8_t(row);
    return b;
}

struct Case {
    const char* what;
    int w, h, count;
    const char* registry;
    int coded;  // the first so many glyphs have codes from 0x41 on
    const char* name;
    int16_t kind;
    long lost;
    const char* message;  // as the editor shows it
};

TEST(ExportLosses, EachKindReachesItsMessage) {
    const Case cases[] = {
        {"past the count", 8, 16, 200, "", 0, "ENGKOP.FNT", FONTLOSS_DROPPED, 72, "72 글자가 빠집니다. "_jh},
        {"to a fixed count", 8, 16, 10, "", 0, "ENGKOP.FNT", FONTLOSS_PADDED, 118, "빈 글자 118 개를 덧붙입니다. "_jh},
        {"to the target's size", 8, 8, 128, "", 0, "ENGKOP.FNT", FONTLOSS_RESIZED, 128,
         "128 글자의 크기가 바뀝니다. "_jh},
        {"codes of no known charset", 8, 16, 3, "NOSUCH", 3, "a.hex", FONTLOSS_CODES, 3,
         "3 글자의 코드가 없어집니다. "_jh},
        {"glyphs without a code", 8, 16, 5, "ISO10646", 2, "a.hex", FONTLOSS_UNCODED, 3,
         "코드 없는 3 글자가 빠집니다. "_jh},
        {"codes of their place", 8, 16, 128, "ISO10646", 4, "ENGKOP.FNT", FONTLOSS_RENUMBERED, 4,
         "4 글자의 코드가 바뀝니다. "_jh},
    };
    for (const Case& c : cases) {
        fontout_begin(int16_t(c.w), int16_t(c.h), c.count, c.registry, c.registry[0] ? "1" : "");
        std::vector<uint8_t> b = block(c.w, c.h);
        for (int i = 0; i < c.count; i++) ASSERT_TRUE(fontout_add(b.data(), i < c.coded ? 0x41 + i * 7 : -1));
        int16_t n = fontout_losses(c.name);
        bool found = false;
        for (int16_t i = 0; i < n; i++) {
            FONTLOSS l = fontout_loss(i);
            if (l.kind != c.kind) continue;
            found = true;
            EXPECT_EQ(l.count, c.lost) << c.what;
            char text[64];
            snprintf(text, sizeof text, losstext(l.kind), (long)l.count);
            EXPECT_EQ(std::string(text), c.message) << c.what;
        }
        EXPECT_TRUE(found) << c.what;
        fontout_end();
    }
}

}  // namespace
