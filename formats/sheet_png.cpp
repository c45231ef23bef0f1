// PNG sheets through libpng: the glyphs on a grid, glyph 0 top left, row by row. Ink is
// black (or any dark, opaque pixel). Our own sheets say their layout in a
// text chunk, "glyphed-sheet", so they load back without being told it.
#include <png.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>

#include "internal.h"

namespace formats {

namespace {

const char* const layout_key = "glyphed-sheet";

struct Source {
    const uint8_t* d;
    size_t n, at;
};

void read_bytes(png_structp png, png_bytep out, png_size_t count) {
    Source* s = static_cast<Source*>(png_get_io_ptr(png));
    if (count > s->n - s->at) png_error(png, "cut short");
    memcpy(out, s->d + s->at, count);
    s->at += count;
}

void write_bytes(png_structp png, png_bytep in, png_size_t count) {
    static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png))
        ->insert(static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png))->end(), in, in + count);
}
void flush_bytes(png_structp) {}
void quiet(png_structp, png_const_charp) {}
[[noreturn]] void error_out(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Runs f, which calls libpng; false when libpng met an error. f's own frame
// holds nothing that needs destroying, as the error jumps over it.
template <class F>
bool guarded(png_structp png, F&& f) {
    if (setjmp(png_jmpbuf(png))) return false;
    f();
    return true;
}

struct Layout {
    int width = 0, height = 0, columns = 0;
    long count = -1;
    long first = -1;
    int descent = unknown_descent, xoff = 0;
    std::vector<int> advances;  // each glyph's, when they are not all the width
    long rows() const { return (count + columns - 1) / columns; }
};

bool parse_layout(const char* text, Layout* l) {
    // "width=8 height=16 columns=16 count=256 first=32 descent=2 xoff=0
    // advances=8,16,..." (first, descent, xoff and advances may be absent)
    const char* p = text;
    while (*p) {
        while (*p == ' ') p++;
        const char* eq = strchr(p, '=');
        if (!eq) break;
        std::string key(p, eq);
        char* end;
        if (key == "advances") {
            l->advances.clear();
            const char* q = eq;
            do {
                long v = strtol(q + 1, &end, 10);
                if (end == q + 1 || v < -max_side || v > max_side || l->advances.size() >= size_t(max_glyphs))
                    return false;
                l->advances.push_back(int(v));
                q = end;
            } while (*q == ',');
            p = q;
            continue;
        }
        long v = strtol(eq + 1, &end, 10);
        if (end == eq + 1) return false;
        if (key == "width")
            l->width = int(v);
        else if (key == "height")
            l->height = int(v);
        else if (key == "columns")
            l->columns = int(v);
        else if (key == "count")
            l->count = v;
        else if (key == "first")
            l->first = v;
        else if (key == "descent" && v > -max_side && v < max_side)
            l->descent = int(v);
        else if (key == "xoff" && v > -max_side && v < max_side)
            l->xoff = int(v);
        p = end;
    }
    return l->width > 0 && l->height > 0 && l->columns > 0 && l->count >= 0 &&
           (l->advances.empty() || long(l->advances.size()) == l->count);
}

// libpng takes a chunk's length field at its word and allocates it: so
// every chunk must lie inside the file before libpng sees one.
bool chunks_inside(const uint8_t* d, size_t n) {
    size_t at = 8;
    while (at + 12 <= n) {
        size_t len = size_t(d[at]) << 24 | size_t(d[at + 1]) << 16 | size_t(d[at + 2]) << 8 | d[at + 3];
        if (len > n - at - 12) return false;
        if (memcmp(d + at + 4, "IEND", 4) == 0) return true;
        at += 12 + len;
    }
    return false;
}

// These run inside guarded(): a libpng error jumps over their frames, so
// they own nothing that needs destroying.

// The sheet's layout, from our text chunk or else from the options; a
// libpng error when none fits the picture, *why saying what was wrong.
void sheet_layout(png_structp png, png_infop info, const ReadOptions& o, Layout* l, const char** why) {
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (uint64_t(w) * h > uint64_t(1) << 26) png_error(png, "too large");
    png_textp text;
    int ntext = 0;
    bool ours = false;
    if (png_get_text(png, info, &text, &ntext) > 0)
        for (int k = 0; k < ntext; k++)
            if (strcmp(text[k].key, layout_key) == 0 && text[k].text && parse_layout(text[k].text, l))
                ours = true;
    if (!ours) {
        *why = "a PNG sheet without our layout needs --size WxH";
        if (o.width < 1 || o.height < 1) png_error(png, "no size");
        l->width = o.width;
        l->height = o.height;
        l->first = o.first;
        long cols = long(w) / l->width;
        l->columns = int(o.columns > 0 && o.columns < cols ? o.columns
                         : o.columns > 0                   ? cols
                                                           : std::min(16L, cols));
        l->count = long(h) / l->height * l->columns;
    }
    *why = "the PNG sheet holds no glyphs of that layout";
    if (l->width > max_side || l->height > max_side || l->count < 1 || l->count > max_glyphs ||
        l->columns < 1)
        png_error(png, "layout");
    if (uint64_t(l->columns) * l->width > w || uint64_t(l->rows()) * l->height > h) png_error(png, "layout");
}

// The set the layout makes, its glyphs blank, with their codes and advances.
void blank_set(png_structp png, const Layout& l, GlyphSet* s, const char** why) {
    s->width = l.width;
    s->height = l.height;
    s->descent = l.descent;
    s->xoff = l.xoff;
    if (size_t(l.count) > most_glyphs(s->glyph_bytes())) png_error(png, "layout");
    // Codes from the first on, each a 32-bit number.
    *why = "the sheet's codes from its first on pass 2147483647";
    if (l.first > 0x7FFFFFFF - (l.count - 1)) png_error(png, "codes");
    if (l.first >= 0) {
        s->registry = "ISO10646";
        s->encoding = "1";
    }
    blank_glyphs(s, size_t(l.count));
    for (long k = 0; k < l.count; k++) {
        if (l.first >= 0) s->glyphs[size_t(k)].code = int32_t(l.first + k);
        if (!l.advances.empty()) s->glyphs[size_t(k)].advance = l.advances[size_t(k)];
    }
}

// The picture a row at a time, as eight-bit RGBA whatever the file holds;
// dark and opaque is ink.
void read_pixels(png_structp png, png_infop info, const Layout& l, std::vector<uint8_t>* row, GlyphSet* s) {
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(w) * 4 ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        png_error(png, "unexpected layout");
    row->resize(size_t(w) * 4);
    for (png_uint_32 y = 0; y < h; y++) {
        png_read_row(png, row->data(), nullptr);
        long gr = long(y) / l.height;
        if (gr >= l.rows()) continue;
        int gy = int(y % png_uint_32(l.height));
        for (long c = 0; c < l.columns; c++) {
            long k = gr * l.columns + c;
            if (k >= l.count) break;
            for (int x = 0; x < l.width; x++) {
                const uint8_t* px = row->data() + (size_t(c) * l.width + x) * 4;
                if (px[0] + px[1] + px[2] < 3 * 128 && px[3] >= 128) set_ink(*s, s->glyphs[size_t(k)], x, gy);
            }
        }
    }
}

}  // namespace

bool read_sheet(const uint8_t* d, size_t n, const ReadOptions& o, GlyphSet* out, std::string* error) {
    if (n < 8 || png_sig_cmp(d, 0, 8) != 0) return fail(error, "not a PNG file");
    if (!chunks_inside(d, n)) return fail(error, "PNG sheet cut short or with a chunk past its end");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, error_out, quiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return fail(error, "out of memory reading the PNG sheet");
    }
    Source src{d, n, 0};
    std::vector<uint8_t> row;
    GlyphSet s;
    Layout l;
    const char* why = "bad PNG sheet";
    // libpng's errors jump back here, over frames that own nothing.
    bool ok = guarded(png, [&] {
        png_set_read_fn(png, &src, read_bytes);
        png_set_user_limits(png, 1 << 16, 1 << 16);
        png_set_chunk_cache_max(png, 256);
        png_read_info(png, info);
        sheet_layout(png, info, o, &l, &why);
        blank_set(png, l, &s, &why);
        why = "bad PNG sheet";
        read_pixels(png, info, l, &row, &s);
        png_read_end(png, nullptr);
    });
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) return fail(error, why);
    *out = std::move(s);
    return true;
}

bool write_sheet(const GlyphSet& s, int columns, int32_t first, std::vector<uint8_t>* out) {
    out->clear();
    size_t count = s.glyphs.size(), rows_of = (count + columns - 1) / columns;
    png_uint_32 w = png_uint_32(columns * s.width), h = png_uint_32(rows_of * s.height);
    if (h == 0) h = png_uint_32(s.height);
    // One bit a pixel, 1 white paper, 0 ink.
    size_t rowbytes = (w + 7) / 8;
    std::vector<uint8_t> pixels(rowbytes * h, 0xFF);
    for (size_t k = 0; k < count; k++) {
        size_t x0 = (k % columns) * s.width, y0 = (k / columns) * s.height;
        for (int y = 0; y < s.height; y++)
            for (int x = 0; x < s.width; x++)
                if (ink(s, s.glyphs[k], x, y)) {
                    size_t px = x0 + x;
                    pixels[(y0 + y) * rowbytes + px / 8] &= uint8_t(~(0x80 >> (px % 8)));
                }
    }
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; y++) rows[y] = pixels.data() + size_t(y) * rowbytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, error_out, quiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::string layout = "width=" + std::to_string(s.width) + " height=" + std::to_string(s.height) +
                         " columns=" + std::to_string(columns) + " count=" + std::to_string(count);
    if (first >= 0) layout += " first=" + std::to_string(first);
    if (s.descent != unknown_descent) layout += " descent=" + std::to_string(s.descent);
    if (s.xoff) layout += " xoff=" + std::to_string(s.xoff);
    bool own = false;
    for (const Glyph& g : s.glyphs) own |= g.advance != unset && g.advance != s.width;
    if (own) {
        layout += " advances=";
        for (size_t k = 0; k < count; k++)
            layout += (k ? "," : "") + std::to_string(s.glyphs[k].advance != unset ? s.glyphs[k].advance : s.width);
    }
    bool ok = guarded(png, [&] {
        png_set_write_fn(png, out, write_bytes, flush_bytes);
        png_set_IHDR(png, info, w, h, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_text t{};
        t.compression = own ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
        t.key = const_cast<char*>(layout_key);
        t.text = layout.data();
        png_set_text(png, info, &t, 1);
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
    });
    png_destroy_write_struct(&png, &info);
    return ok;
}

}  // namespace formats
