// Alt+J: the syllables of a piece, against a count from the set-selection
// table as written down here, and the pixels two pieces ink at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <vector>

#include "../formats/helpers.h"
#include "library_start.h"
#include "machine.h"
#include "commands.h"
#include "main_jamo.h"
#include "main_ring.h"
#include "main_undo.h"
#include "screen.h"
#include "player.h"

namespace {

// [block][has final][index], block 0 the initial's set by medial, 1 the
// medial's by initial, 2 the final's by medial.
const int table[3][2][22] = {
    {{1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 3, 3, 1, 2, 4, 4, 4, 2, 1, 3, 0},
     {6, 5, 5, 5, 5, 5, 5, 5, 5, 6, 8, 8, 8, 6, 7, 9, 9, 9, 7, 6, 9, 5}},
    {{1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, -1, -1},
     {3, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 3, 3, 3, -1, -1}},
    {{3, 0, 2, 0, 2, 1, 2, 1, 2, 3, 0, 2, 1, 3, 3, 1, 2, 1, 3, 3, 1, 1},
     {3, 0, 2, 0, 2, 1, 2, 1, 2, 3, 0, 2, 1, 3, 3, 1, 2, 1, 3, 3, 1, 1}},
};

void startset() {
    libstart::boot();
    undo_reset();  // the machine's heap is new
    head = refer = nullptr;
    total = 0;
    pnum = 1;
    ASSERT_TRUE(newset(16, 16, 382));
}

void ink(int piece, int x, int y) {
    walk(int16_t(piece + 1))->image[8 + 2 * y + x / 8] |= uint8_t(0x80 >> (x % 8));
}

TEST(Jamo, SyllablesOfEachPieceFromTheTable) {
    startset();
    ASSERT_TRUE(isjamoset());
    std::vector<int16_t> uses(1000);
    long all = 0;
    for (int piece = 0; piece < 382; piece++) {
        // kind, set and jamo index (1-based) of the piece
        int kind = piece < 190 ? 0 : piece < 274 ? 1 : 2;
        int base = kind == 0 ? 0 : kind == 1 ? 190 : 274, per = kind == 0 ? 19 : kind == 1 ? 21 : 27;
        int set = (piece - base) / per, jamo = (piece - base) % per + 1;
        int want = 0;
        if (kind == 0)
            for (int m = 1; m <= 21; m++)
                for (int f = 0; f <= 27; f++) want += table[0][f > 0][m] == set;
        else if (kind == 1)
            for (int i = 1; i <= 19; i++)
                for (int f = 0; f <= 27; f++) want += table[1][f > 0][i] == set;
        else
            for (int i = 1; i <= 19; i++)
                for (int m = 1; m <= 21; m++) want += table[2][1][m] == set;
        int16_t n = jamouses(int16_t(piece), uses.data());
        ASSERT_EQ(n, want) << "piece " << piece;
        all += n;
        // Each syllable has the piece's jamo and takes it from the piece's set.
        for (int k = 0; k < n; k++) {
            int s = uses[size_t(k)], i = s / 588 + 1, m = s / 28 % 21 + 1, f = s % 28;
            int own = kind == 0 ? i : kind == 1 ? m : f;
            int chosen = kind == 0 ? table[0][f > 0][m] : kind == 1 ? table[1][f > 0][i] : table[2][1][m];
            ASSERT_EQ(own, jamo) << piece << " " << s;
            ASSERT_EQ(chosen, set) << piece << " " << s;
            if (k) {
                ASSERT_LT(uses[size_t(k - 1)], s);
            }
        }
    }
    EXPECT_EQ(all, 11172 * 2 + 11172 / 28 * 27);  // each syllable once a piece it has
}

TEST(Jamo, OverlapsFoundInASetBuiltToOverlap) {
    startset();
    // 가 is initial 0 (ㄱ, set 0), medial 190 (ㅏ, set 0 after ㄱ); 각 is
    // initial 95 (set 5), medial 232 (set 2), final 274 (ㄱ, set 0).
    ink(0, 3, 3);
    ink(190, 3, 3);
    ink(190, 10, 3);
    ink(95, 12, 12);
    ink(274, 12, 12);
    ink(232, 5, 5);
    ASSERT_TRUE(makejamofont());
    uint16_t rows[16];
    const struct {
        int s;
        int row;
        uint16_t bits;  // the only overlapping row
    } cases[] = {
        {0xAC00 - 0xAC00, 3, 0x1000}, {0xAC01 - 0xAC00, 12, 0x0008}, {0xCE74 - 0xAC00, -1, 0}};  // 가 각 카
    for (const auto& c : cases) {
        EXPECT_EQ(jamooverlap(int16_t(c.s), rows), c.row >= 0) << c.s;
        for (int r = 0; r < 16; r++) EXPECT_EQ(rows[r], r == c.row ? c.bits : 0) << c.s << " row " << r;
    }
    // Of the syllables of each piece, those with an overlap.
    std::vector<int16_t> uses(1000);
    const struct {
        int piece, over;
    } counts[] = {{0, 1}, {190, 1}, {95, 2}, {274, 2}, {232, 1}, {1, 0}};  // 각 and 갹; 232 is in 각
    for (const auto& c : counts) {
        int16_t n = jamouses(int16_t(c.piece), uses.data()), over = 0;
        for (int k = 0; k < n; k++) over += jamooverlap(uses[size_t(k)], rows);
        EXPECT_EQ(over, c.over) << "piece " << c.piece;
    }
    freejamofont();
}

// Our own HANKOP.FNT as a set: Alt+J on piece 1 (initial ㄱ of set 0),
// the pixel cursor on the stroke of ㅏ in 가, Enter: the edit room opens on
// that piece (190), D sets its pixel (0, 0), Enter stores it; Esc back, and
// the saved set differs from the loaded one in that pixel alone.
TEST(Jamo, EnterEditsThePieceUnderTheCursor) {
    std::string dir = fmttest::tempdir("altj");
    std::vector<uint8_t> fnt = fmttest::slurp(GLYPHED_SOURCE_DIR "/fonts/HANKOP.FNT");
    formats::GlyphSet set;
    std::string why;
    formats::ReadOptions ro;
    ro.name = "HANKOP.FNT";
    ASSERT_TRUE(formats::read_any(fnt.data(), fnt.size(), ro, &set, &why)) << why;
    std::vector<uint8_t> gly;
    ASSERT_TRUE(formats::write(set, formats::Format::glyphset, {}, &gly, &why)) << why;
    fmttest::spit(dir + "/jamo.gly", gly);
    char old[4096];
    ASSERT_TRUE(getcwd(old, sizeof old));
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::string script = "key Alt+l\ntype jamo.gly\nkey Enter\nkey Alt+j\n";
    for (int k = 0; k < 11; k++) script += "key k\n";
    for (int k = 0; k < 2; k++) script += "key m\n";
    script +=
        "key Enter\nkey d\nkey Enter\nwait 100\nkey Esc\nkey Alt+s\ntype out.gly\nkey Enter\nkey Alt+x\n";
    std::ostringstream err;
    int rc = front::play_text(script, "altj", pcmain, front::PlayOptions{}, err);
    ASSERT_EQ(chdir(old), 0);
    ASSERT_EQ(rc, 1) << err.str();
    formats::GlyphSet out = fmttest::read(fmttest::slurp(dir + "/out.gly"));
    ASSERT_EQ(out.glyphs.size(), 382u) << out.font_name;
    ASSERT_EQ(set.glyphs[190].bits[0] & 0x80, 0);
    set.glyphs[190].bits[0] |= 0x80;
    for (size_t g = 0; g < 382; g++) EXPECT_EQ(out.glyphs[g].bits, set.glyphs[g].bits) << "glyph " << g;
    fmttest::sh("rm -rf " + dir);
}

}  // namespace
