/* Reads an exported font back from its layout alone and prints each glyph:
 * code, advance, then its ink as x,y from the pen on the baseline (y down,
 * the top edge of the pixel's row). Built with -DLAYOUT_C, _GFX or _LVGL,
 * FONT_FILE and FONT naming the export. */
#include <stdio.h>

#include FONT_FILE

/* Prints the glyphs of one exported font as text, with the layout chosen at compile time. main
   walks the glyphs or code ranges of that layout and finds ink through this function, where bit 0
   is the top bit of the first byte: k = 10 is byte 1, shifted right by 5. The layouts differ in
   how rows are packed and where y is measured from. A failed lookup or an unhandled range type
   ends the program with 1. */
static int bit(const uint8_t *bits, unsigned long k) { return bits[k / 8] >> (7 - k % 8) & 1; }

#ifdef LAYOUT_LVGL
bool lv_font_get_glyph_dsc_fmt_txt(const lv_font_t *f, lv_font_glyph_dsc_t *d, uint32_t a, uint32_t b) {
    (void)f, (void)d, (void)a, (void)b;
    return false;
}
const uint8_t *lv_font_get_bitmap_fmt_txt(const lv_font_t *f, uint32_t a) {
    (void)f, (void)a;
    return NULL;
}
static void glyph(unsigned long code, unsigned id) {
    const lv_font_fmt_txt_dsc_t *d = (const lv_font_fmt_txt_dsc_t *)FONT.dsc;
    const lv_font_fmt_txt_glyph_dsc_t *g = &d->glyph_dsc[id];
    int r, c;
    printf("%lu %u", code, (unsigned)g->adv_w / 16);
    for (r = 0; r < g->box_h; r++)
        for (c = 0; c < g->box_w; c++)
            if (bit(d->glyph_bitmap + g->bitmap_index, (unsigned long)r * g->box_w + c))
                printf(" %d,%d", g->ofs_x + c, -(g->ofs_y + g->box_h) + r);
    printf("\n");
}
#endif

int main(void) {
#if defined(LAYOUT_C)
    uint32_t k;
    int r, c;
    for (k = 0; k < FONT.count; k++) {
        const glyphed_glyph *g = &FONT.glyphs[k];
        /* Rows start on whole bytes here: a glyph 9 wide takes 2 bytes a row, so its row 1 begins
           at bit 16. */
        int stride = (g->width + 7) / 8;
        /* The export's own lookup must lead back to this very entry, not just to one with the same
           code. */
        if (FIND(g->code) != g) return 1;
        printf("%lu %d", (unsigned long)g->code, g->advance);
        for (r = 0; r < g->height; r++)
            for (c = 0; c < g->width; c++)
                if (bit(FONT.bitmap + g->offset, (unsigned long)r * stride * 8 + c))
                    printf(" %d,%d", g->xoff + c, g->yoff + r);
        printf("\n");
    }
#elif defined(LAYOUT_GFX)
    unsigned long code;
    int r, c;
    /* code is wider than the 16-bit last, so the loop still ends when last is 0xFFFF. */
    for (code = FONT.first; code <= FONT.last; code++) {
        const GFXglyph *g = &FONT.glyph[code - FONT.first];
        if (g->xAdvance == 0 && g->width == 0) continue;
        printf("%lu %d", code, g->xAdvance);
        /* Rows follow each other without padding: at width 9, row 1 begins at bit 9. */
        for (r = 0; r < g->height; r++)
            for (c = 0; c < g->width; c++)
                if (bit(FONT.bitmap + g->bitmapOffset, (unsigned long)r * g->width + c))
                    printf(" %d,%d", g->xOffset + c, g->yOffset + r);
        printf("\n");
    }
#elif defined(LAYOUT_LVGL)
    const lv_font_fmt_txt_dsc_t *d = (const lv_font_fmt_txt_dsc_t *)FONT.dsc;
    unsigned m, j;
    for (m = 0; m < d->cmap_num; m++) {
        const lv_font_fmt_txt_cmap_t *cm = &d->cmaps[m];
        if (cm->type == LV_FONT_FMT_TXT_CMAP_FORMAT0_TINY)
            for (j = 0; j < cm->range_length; j++) glyph(cm->range_start + j, cm->glyph_id_start + j);
        else if (cm->type == LV_FONT_FMT_TXT_CMAP_SPARSE_TINY)
            for (j = 0; j < cm->list_length; j++)
                glyph(cm->range_start + cm->unicode_list[j], cm->glyph_id_start + j);
        else
            return 1;
    }
#endif
    return 0;
}
