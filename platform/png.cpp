// Screenshots: the 640 x 400 screen as a two-colour indexed PNG.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "machine.h"

namespace pc {

// Turns one byte per pixel, row after row, into palette index 0 or 1 and has libpng write an 8-bit
// image in black and the phosphor's colour.
bool write_png(const std::string& path, const uint8_t* bitmap, Phosphor ph) {
    FILE* f = create_output(path);
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A null png leaves info null too, so one test covers both.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(f);
        return false;
    }
    std::vector<png_byte> rows(size_t(screen_w) * screen_h);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = bitmap[i] ? 1 : 0;
    std::vector<png_bytep> row_ptrs(screen_h);
    for (int y = 0; y < screen_h; ++y) row_ptrs[y] = rows.data() + size_t(y) * screen_w;
    // libpng's errors jump back here. Both vectors are built earlier, so the jump skips no
    // destructor.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, screen_w, screen_h, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    uint32_t rgb = phosphor_rgb(ph);
    // Amber, 0xFFB000, makes entry 1 red 255, green 176, blue 0.
    png_color palette[2] = {{0, 0, 0}, {png_byte(rgb >> 16), png_byte(rgb >> 8), png_byte(rgb)}};
    png_set_PLTE(png, info, palette, 2);
    png_write_info(png, info);
    png_write_image(png, row_ptrs.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what stdio still buffers, so a full disk may show only here.
    return std::fclose(f) == 0;
}

}  // namespace pc
