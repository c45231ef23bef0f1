// Whatever the arguments, the primitives write inside the frame buffer of
// the current page and nowhere else.
#include "hgc_fixture.h"

namespace {

// Throws arguments from the whole 16-bit range at the drawing calls and checks that memory outside
// the current page stays as it was. model() must record memory before the call, and
// only_page_changed() must run after it, since it accepts whatever the page then holds and
// compares the rest. What is drawn inside the page is not judged here.
class HgcWildTest : public HgcTest {
  protected:
    int16_t any() { return int16_t(rnd(-32768, 32767)); }
    // Wild or ordinary, never both sizes of a rectangle wild (that is only slow).
    int16_t modest() { return int16_t(rnd(-60, 700)); }

    ::testing::AssertionResult only_page_changed() {
        // A segment counts units of 16 bytes, so 0xB800 becomes the linear address 0xB8000.
        size_t base = size_t(_dispseg) * 16;
        // Copying the page as it is now into the expected memory makes it equal by construction;
        // only differences elsewhere can fail.
        std::memcpy(expect.data() + base, pc::memory() + base, ref::page_bytes);
        return same();
    }
};

TEST_F(HgcWildTest, NothingOutsideThePageChanges) {
    std::vector<uint8_t> glyph = bytes(32);
    for (int iter = 0; iter < 1200; ++iter) {
        random_page();
        model();
        int kind = iter % 12;
        int16_t x = any(), y = any(), c = any();
        switch (kind) {
        case 0: HGC_hputpixel(x, y, c); break;
        case 1: HGC_hhline(x, y, any(), c); break;
        case 2: HGC_hvline(x, y, any(), c); break;
        case 3: HGC_hclrscr(x, y, any(), modest(), c); break;
        case 4: HGC_hclrscr(x, y, modest(), any(), c); break;
        case 5: HGC_hscroll(x, y, modest(), any(), any()); break;
        case 6: HGC_hbackscroll(x, y, modest(), any(), any()); break;
        case 7: HGC_hputfont16x16(x, y, glyph.data(), 0, 0); break;
        case 8: HGC_hputORfont8x16(x, y, glyph.data(), 0, 0); break;
        case 9:
            // The ranges include 0, so a magnification of nothing is tried as well.
            _xmag = int16_t(rnd(0, 40)), _ymag = int16_t(rnd(0, 40));
            (coin() ? HGC_hputfont16nx16m : HGC_hputORfont8nx16m)(x, y, glyph.data(), 0, 0);
            break;
        case 10: {
            int16_t w = int16_t(rnd(1, 700)), h = int16_t(rnd(1, 50));
            // Reserves 4 bytes plus, for each row, the byte columns spanned and 2 more. With x = 5
            // and w = 10 the pixels 5 to 14 span two columns, so a row gets 4 bytes. For negative
            // x the divisions round toward zero and can count one column too few, which the 2
            // extra bytes cover.
            std::vector<uint8_t> block(size_t(4 + h * ((x + w - 1) / 8 - x / 8 + 1 + 2)));
            HGC_hgetimage(x, y, w, h, block.data());
            // The size must be the one the block was taken with; only the position is drawn anew.
            HGC_hputimage(any(), any(), w, h, block.data());
            break;
        }
        case 11: {
            int16_t w = int16_t(rnd(1, 64)), h = int16_t(rnd(1, 64));
            std::vector<uint8_t> image = bytes(size_t((w * h + 7) / 8)), mask = bytes(image.size());
            // The four edges are independent, so left may exceed right and top may exceed bottom.
            set_clip(any(), any(), any(), any());
            HGC_hputsprite(x, y, w, h, image.data(), mask.data());
            break;
        }
        }
        ASSERT_TRUE(only_page_changed())
            << "kind " << kind << " at " << x << "," << y << " page " << std::hex << _dispseg;
    }
}

}  // namespace
