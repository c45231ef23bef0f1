// Arbitrary bytes as the details blocks the editor keeps beside a set (a
// damaged recovery side file hands such blocks back): the first byte
// splits the rest into the font's block and a glyph's, each given its true
// length as the editor's reader checks it. An export then either refuses
// or writes a file that reads back as meant (its own check); it never
// crashes or reads past a block.
#include <cstdlib>
#include <vector>

#include "fontfile.h"

namespace {

std::vector<uint8_t> block(const uint8_t* d, size_t n, int length_bytes) {
    std::vector<uint8_t> b(d, d + n);
    b.insert(b.begin(), size_t(length_bytes), 0);
    for (int k = 0; k < length_bytes; k++) b[size_t(k)] = uint8_t(b.size() >> (8 * k));
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 0xFFF0) return 0;
    size_t split = 4 + size_t(data[0]) * (size - 4) / 255;
    std::vector<uint8_t> font = block(data + 4, split - 4, 4), glyph = block(data + split, size - split, 2);
    // An 8 x 8 glyph with a pixel, at phase 0.
    uint8_t image[8 + 8 * 2] = {8, 0, 8, 0, 0, 0, 1, 0, 0x80};
    fontout_begin(8, 8, 2, "ISO10646", "1");
    int16_t descent = int16_t(data[1] % 12) - 2, advance = data[2] == 255 ? int16_t(FONT_NOADVANCE) : int16_t(data[2]);
    fontout_font(data[3] & 1 ? int16_t(FONT_NOBASE) : descent, 0, data[3] & 2 ? nullptr : font.data());
    if (!fontout_glyph(image, 65, advance, glyph.data()) || !fontout_glyph(image, 66, FONT_NOADVANCE, nullptr))
        abort();
    static const char* const names[] = {"x.bdf", "x.hex", "x.psf", "x.otb"};
    const char* name = names[data[3] >> 2 & 3];
    int16_t losses = fontout_losses(name);
    for (int16_t i = 0; i < losses; i++)
        if (fontout_loss(i).count < 0) abort();
    const uint8_t* bytes;
    uint32_t n;
    if (fontout_make(name, &bytes, &n) && n == 0) abort();
    fontout_end();
    return 0;
}
