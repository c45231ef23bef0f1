/* Just what LVGL 8's text font layout (lv_font_fmt_txt) declares, from its
 * documentation, for compiling and decoding our exports. */
#ifndef TEST_LVGL_H
#define TEST_LVGL_H
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
/* Declares the data an exported LVGL font is made of, so that it compiles without the library. An
   lv_font_t leads through dsc to an lv_font_fmt_txt_dsc_t, whose cmaps turn codes into glyph
   numbers. Those numbers index glyph_dsc, and each entry there gives the place of its bits in
   glyph_bitmap. */
#define LVGL_VERSION_MAJOR 8
#define LVGL_VERSION_MINOR 3
#define LVGL_VERSION_PATCH 0
/* True for versions of major 8 up to 8.3.0: 8.2.5 passes, while 8.3.1 and 7.0.0 do not. */
#define LV_VERSION_CHECK(x, y, z) \
    (x == LVGL_VERSION_MAJOR && (y < LVGL_VERSION_MINOR || (y == LVGL_VERSION_MINOR && z <= LVGL_VERSION_PATCH)))
#define LV_ATTRIBUTE_LARGE_CONST
typedef int16_t lv_coord_t;
enum { LV_FONT_SUBPX_NONE = 0 };
typedef enum {
    LV_FONT_FMT_TXT_CMAP_FORMAT0_FULL,
    LV_FONT_FMT_TXT_CMAP_SPARSE_FULL,
    LV_FONT_FMT_TXT_CMAP_FORMAT0_TINY,
    LV_FONT_FMT_TXT_CMAP_SPARSE_TINY
} lv_font_fmt_txt_cmap_type_t;
typedef struct {
    /* Shares 32 bits with adv_w, so offsets stop at 1048575 and advances at 4095, just under 256
       pixels. */
    unsigned bitmap_index : 20;
    unsigned adv_w : 12; /* 1/16 pixel */
    uint8_t box_w;
    uint8_t box_h;
    int8_t ofs_x;
    int8_t ofs_y; /* the box's bottom above the baseline */
} lv_font_fmt_txt_glyph_dsc_t;
typedef struct {
    uint32_t range_start;
    uint16_t range_length;
    uint16_t glyph_id_start;
    /* Offsets from range_start, not codes: 5 in a range from 0xAC00 means 0xAC05. */
    const uint16_t *unicode_list;
    const void *glyph_id_ofs_list;
    uint16_t list_length;
    lv_font_fmt_txt_cmap_type_t type;
} lv_font_fmt_txt_cmap_t;
typedef struct {
    uint32_t last_letter;
    uint32_t last_glyph_id;
} lv_font_fmt_txt_glyph_cache_t;
typedef struct {
    const uint8_t *glyph_bitmap;
    const lv_font_fmt_txt_glyph_dsc_t *glyph_dsc;
    const lv_font_fmt_txt_cmap_t *cmaps;
    const void *kern_dsc;
    uint16_t kern_scale;
    unsigned cmap_num : 9;
    unsigned bpp : 4;
    unsigned kern_classes : 1;
    unsigned bitmap_format : 2;
    lv_font_fmt_txt_glyph_cache_t *cache;
} lv_font_fmt_txt_dsc_t;
struct _lv_font_t;
typedef struct {
    uint16_t adv_w;
    uint16_t box_w, box_h;
    int16_t ofs_x, ofs_y;
    uint8_t bpp;
} lv_font_glyph_dsc_t;
/* The tag is needed because the function pointers inside take a pointer to this same struct. */
typedef struct _lv_font_t {
    bool (*get_glyph_dsc)(const struct _lv_font_t *, lv_font_glyph_dsc_t *, uint32_t, uint32_t);
    const uint8_t *(*get_glyph_bitmap)(const struct _lv_font_t *, uint32_t);
    lv_coord_t line_height;
    lv_coord_t base_line;
    unsigned subpx : 2;
    int8_t underline_position;
    int8_t underline_thickness;
    /* Untyped, so a reader must cast it to the layout the font was written in. */
    const void *dsc;
    const struct _lv_font_t *fallback;
    void *user_data;
} lv_font_t;
#ifdef __cplusplus
extern "C" {
#endif
bool lv_font_get_glyph_dsc_fmt_txt(const lv_font_t *, lv_font_glyph_dsc_t *, uint32_t, uint32_t);
const uint8_t *lv_font_get_bitmap_fmt_txt(const lv_font_t *, uint32_t);
#ifdef __cplusplus
}
#endif
#endif
