// The workshop's loop through the real editor binary: a set exported as
// HANKOP.FNT or ENGKOP.FNT into the folder is the interface font at the
// next start; a syllable font exported as HANKOP.FNT is fitted, its report
// shown first (Esc there writes nothing), and the file is the converter's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../formats/helpers.h"
#include "johab.h"
#include "main_file.h"
#include "main_list.h"
#include "main_preview.h"
#include "screen.h"

namespace {

struct Editor {
    std::string dir;
    // Runs the script in the folder, with a fresh state folder, so that no
    // run is offered the set an earlier one kept; the screen dump it took.
    std::vector<uint8_t> run(const std::string& script) {
        fmttest::spit(dir + "/s.txt", std::vector<uint8_t>(script.begin(), script.end()));
        std::string cmd = "cd " + dir +
                          " && XDG_STATE_HOME=$(mktemp -d -p \"$PWD\") " GLYPHED_BUILD_DIR
                          "/glyphed --headless --script s.txt > out.txt 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()) >> 8, 1) << script;
        return fmttest::slurp(dir + "/screen.bin");
    }
};

int pixel(const std::vector<uint8_t>& page, int x, int y) {
    return page.at(size_t(0x2000 * (y % 4) + 80 * (y / 4) + x / 8)) >> (7 - x % 8) & 1;
}

const std::string start = "wait 200\ndump screen.bin\nkey Alt+x\n";

TEST(Loop, ExportedFontIsTheInterfaceAtTheNextStart) {
    // The label's first glyph, drawn dark on white: its pixel (0, 0) is
    // blank in our fonts, so the screen shows white there until a piece
    // that draws it gets that pixel.
    const struct {
        const char* font;
        const char* moves;  // from glyph 1 to the glyph to edit
        int x, y;           // the label's top left pixel
    } cases[] = {
        {"HANKOP.FNT", "", 10, 60},  // 가 of "가로 크기": ㄱ of set 0
        {"ENGKOP.FNT", "key Down\nkey Down\nkey Down\nkey Down\nkey Right\n", 10, 140},  // A of "ALT_S"
    };
    for (const auto& c : cases) {
        Editor e{fmttest::tempdir("loop")};
        fmttest::spit(e.dir + "/" + c.font,
                      fmttest::slurp(std::string(GLYPHED_SOURCE_DIR "/fonts/") + c.font));
        EXPECT_EQ(pixel(e.run(start), c.x, c.y), 1) << c.font;
        e.run(std::string("key Alt+l\ntype ") + c.font + "\nkey Enter\n" + c.moves +
              "key Enter\nkey d\nkey Enter\nwait 100\nkey Alt+w\ntype " + c.font +
              "\nkey Enter\nwait 100\ndump screen.bin\nkey Alt+x\n");
        EXPECT_EQ(fmttest::slurp(e.dir + "/" + c.font).size(),
                  fmttest::slurp(std::string(GLYPHED_SOURCE_DIR "/fonts/") + c.font).size());
        EXPECT_EQ(pixel(e.run(start), c.x, c.y), 0) << c.font;
        fmttest::sh("rm -rf " + e.dir);
    }
}

TEST(Loop, SyllableFontExportedAsHankopIsFitted) {
    Editor e{fmttest::tempdir("loop-fit")};
    ASSERT_TRUE(fmttest::sh("pcf2bdf -o " + e.dir + "/gulim.bdf /usr/share/fonts/X11/75dpi/gulim16.pcf.gz"));
    ASSERT_TRUE(fmttest::sh(GLYPHED_BUILD_DIR "/glyphed convert --to hankop " + e.dir + "/gulim.bdf " +
                            e.dir + "/want.fnt > /dev/null"));
    const std::string load =
        "key Alt+l\ntype gulim.bdf\nkey Enter\nwait 100\nkey Alt+w\ntype HANKOP.FNT\nkey Enter\n";
    // Esc at the report: nothing written.
    e.run(load + "wait 2000\nkey Esc\nwait 100\ndump screen.bin\nkey Alt+x\n");
    EXPECT_FALSE(fmttest::exists(e.dir + "/HANKOP.FNT"));
    // The report while it waits: its frame across the whole screen.
    std::vector<uint8_t> shown = e.run(load + "wait 2000\ndump screen.bin\nkey Enter\nkey Alt+x\n");
    EXPECT_EQ(pixel(shown, 0, 100), 0);
    EXPECT_EQ(pixel(shown, 5, 125), 1);
    EXPECT_EQ(pixel(shown, 634, 125), 1);
    EXPECT_EQ(fmttest::slurp(e.dir + "/HANKOP.FNT"), fmttest::slurp(e.dir + "/want.fnt"));
    fmttest::sh("rm -rf " + e.dir);
}

// Alt+P offers a line with every jamo first, then the last line shown.
TEST(Loop, PreviewLineIsKept) {
    int initial = 0, medial = 0, final = 0;
    for (const char* p = previewsample; *p;) {
        if (uint8_t(*p) < 0x80) {
            p++;
            continue;
        }
        uint32_t s = johab::to_unicode(uint16_t(uint8_t(p[0]) << 8 | uint8_t(p[1]))) - 0xAC00;
        ASSERT_LT(s, 11172u);
        initial |= 1 << (s / 588), medial |= 1 << (s / 28 % 21), final |= 1 << (s % 28);
        p += 2;
    }
    EXPECT_EQ(initial, (1 << 19) - 1);
    EXPECT_EQ(medial, (1 << 21) - 1);
    EXPECT_EQ(final, (1 << 28) - 1);  // and syllables without one
    EXPECT_LE(strlen(previewsample), size_t(PREVIEW_LINE));

    Editor e{fmttest::tempdir("loop-preview")};
    const std::string load = "key Alt+l\ntype HANKOP.FNT\nkey Enter\nwait 100\n";
    fmttest::spit(e.dir + "/HANKOP.FNT", fmttest::slurp(GLYPHED_SOURCE_DIR "/fonts/HANKOP.FNT"));
    std::vector<uint8_t> first =
        e.run(load + "key Alt+p\nkey Enter\nwait 100\ndump screen.bin\nkey Esc\nkey Alt+x\n");
    std::vector<uint8_t> typed = e.run(
        load + "key Alt+p\nkey Ctrl+y\ntype Abc\nkey Enter\nwait 100\ndump screen.bin\nkey Esc\nkey Alt+x\n");
    std::vector<uint8_t> again = e.run(load +
                                       "key Alt+p\nkey Ctrl+y\ntype Abc\nkey Enter\nwait 100\nkey Esc\nkey "
                                       "Alt+p\nkey Enter\nwait 100\ndump screen.bin\nkey Esc\nkey Alt+x\n");
    EXPECT_NE(first, typed);
    EXPECT_EQ(again, typed);
    fmttest::sh("rm -rf " + e.dir);
}

}  // namespace
