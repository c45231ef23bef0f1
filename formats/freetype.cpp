// Any OpenType file through FreeType: a bitmap strike as it is, outlines
// rendered hinted monochrome at a pixel size. The same view checks every
// OTB and TTF we write, as desktops will draw it.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <climits>
#include <cmath>

#include "sfnt.h"

namespace formats {
namespace sfnt {

namespace {

struct Library {
    FT_Library lib = nullptr;
    Library() {
        if (FT_Init_FreeType(&lib)) lib = nullptr;
    }
    ~Library() {
        if (lib) FT_Done_FreeType(lib);
    }
};

struct Face {
    FT_Face face = nullptr;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

// Name ID id in Unicode (Windows or Unicode platform), as UTF-8.
std::string sfnt_name(FT_Face f, unsigned id) {
    FT_UInt count = FT_Get_Sfnt_Name_Count(f);
    for (FT_UInt i = 0; i < count; i++) {
        FT_SfntName n;
        if (FT_Get_Sfnt_Name(f, i, &n) || n.name_id != id) continue;
        if (n.platform_id == TT_PLATFORM_MICROSOFT || n.platform_id == TT_PLATFORM_APPLE_UNICODE)
            return from_utf16be(n.string, n.string_len);
    }
    return "";
}

// The strike of ppem pixels (the first, for 0), else the outlines at
// ppem; *size the pixels chosen, *flags how glyphs load at it.
bool choose_size(FT_Face face, int ppem, bool outline, int* size, FT_Int32* flags, std::string* error) {
    if (!outline)
        for (int i = 0; i < face->num_fixed_sizes; i++) {
            int px = int((face->available_sizes[i].y_ppem + 32) >> 6);
            if (ppem == 0 || px == ppem) {
                if (FT_Select_Size(face, i)) return fail(error, "FreeType cannot select the font's bitmap strike");
                *size = px;
                return true;
            }
        }
    if (!FT_IS_SCALABLE(face))
        return fail(error,
                    ppem ? "the font has no bitmaps of " + std::to_string(ppem) + " pixels and no outlines"
                         : "the font has no bitmaps");
    if (ppem < 1) return fail(error, "an outline font needs a pixel size to be read at");
    if (ppem > max_side) return fail(error, "pixel size too large");
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(ppem))) return fail(error, "FreeType cannot set that size");
    *size = ppem;
    *flags |= FT_LOAD_NO_BITMAP;
    return true;
}

// The Unicode map, glyph id to its code points.
void unicode_map(FT_Face face, GlyphCodes* codes) {
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
        FT_UInt gid;
        FT_ULong c = FT_Get_First_Char(face, &gid);
        while (gid != 0) {
            if (c <= 0x10FFFF) codes->add(gid, uint32_t(c));
            c = FT_Get_Next_Char(face, c, &gid);
        }
    }
    codes->sort();
}

// A glyph as FreeType draws it: where its bitmap stands from the pen.
struct Img {
    int left, top, w, h, adv;
    size_t rows;  // where its h rows of (w + 7) / 8 bytes start in the images' store
};

// Where the images reach, from the pen on the baseline; y up.
struct Bounds {
    int left = INT_MAX, right = INT_MIN, top = INT_MIN, bottom = INT_MAX;
};

// Every glyph from first on drawn, their rows in one store, and the bounds
// of their ink.
bool draw_glyphs(FT_Face face, size_t first, FT_Int32 flags, std::vector<Img>* img, std::vector<uint8_t>* rows,
                 Bounds* b, std::string* error) {
    size_t kept = 0;
    for (size_t g = first; g < img->size(); g++) {
        Img& m = (*img)[g];
        m = Img{0, 0, 0, 0, 0, rows->size()};
        if (FT_Load_Glyph(face, FT_UInt(g), flags))
            return fail(error, "FreeType cannot load glyph " + std::to_string(g));
        FT_GlyphSlot s = face->glyph;
        if (s->format != FT_GLYPH_FORMAT_BITMAP || s->bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
            return fail(error, "FreeType gives glyph " + std::to_string(g) + " in a form other than monochrome");
        m.adv = int((s->advance.x + 32) >> 6);
        m.left = s->bitmap_left;
        m.top = s->bitmap_top;
        m.w = int(s->bitmap.width);
        m.h = int(s->bitmap.rows);
        if (m.w > max_side || m.h > max_side) return fail(error, "glyph too large");
        size_t stride = size_t(m.w + 7) / 8;
        kept += stride * size_t(m.h);
        if (kept > max_set_bytes) return fail(error, "the font is too large");
        rows->resize(m.rows + stride * size_t(m.h));
        bool any = false;
        for (int y = 0; y < m.h; y++) {
            const uint8_t* row = s->bitmap.buffer + (s->bitmap.pitch >= 0 ? y : y - m.h + 1) * s->bitmap.pitch;
            uint8_t* to = rows->data() + m.rows + size_t(y) * stride;
            memcpy(to, row, stride);
            if (m.w % 8) to[stride - 1] &= uint8_t(0xFF00u >> (m.w % 8));
            for (size_t k = 0; k < stride && !any; k++) any = to[k] != 0;
        }
        if (!any) {
            m.w = m.h = 0;
            rows->resize(m.rows);
            continue;
        }
        b->left = std::min(b->left, m.left);
        b->right = std::max(b->right, m.left + m.w);
        b->top = std::max(b->top, m.top);
        b->bottom = std::min(b->bottom, m.top - m.h);
    }
    return true;
}

// The cell: head's box at this size (a bitmap font's own cell), grown to
// every image.
void grow_to_head(FT_Face face, int size, Bounds* b) {
    TT_Header* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
    if (!head || !head->Units_Per_EM || head->xMax <= head->xMin || head->yMax <= head->yMin) return;
    double k = double(size) / head->Units_Per_EM;
    b->left = std::min(b->left, int(std::floor(head->xMin * k + 1e-9)));
    b->right = std::max(b->right, int(std::ceil(head->xMax * k - 1e-9)));
    b->bottom = std::min(b->bottom, int(std::floor(head->yMin * k + 1e-9)));
    b->top = std::max(b->top, int(std::ceil(head->yMax * k - 1e-9)));
}

}  // namespace

bool freetype_available() { return true; }

bool freetype_read(const uint8_t* d, size_t n, int ppem, bool outline, GlyphSet* out, std::string* error) {
    thread_local Library library;
    if (!library.lib) return fail(error, "FreeType does not start");
    Face f;
    if (FT_New_Memory_Face(library.lib, d, FT_Long(n), 0, &f.face))
        return fail(error, "FreeType cannot open the font");
    FT_Face face = f.face;
    FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;
    int size = 0;
    if (!choose_size(face, ppem, outline, &size, &flags, error)) return false;
    size_t glyphs = size_t(face->num_glyphs);
    if (glyphs == 0) return fail(error, "the font has no glyphs");
    GlyphCodes codes(glyphs);
    unicode_map(face, &codes);
    size_t first = codes.has(0) ? 0 : 1;
    if (first >= glyphs) return fail(error, "the font has no glyphs");
    std::vector<Img> img(glyphs);
    std::vector<uint8_t> rows;
    Bounds b;
    if (!draw_glyphs(face, first, flags, &img, &rows, &b, error)) return false;
    grow_to_head(face, size, &b);
    if (b.left == INT_MAX) b.left = 0, b.right = 1, b.top = 1, b.bottom = 0;
    if (b.right - b.left > max_side || b.top - b.bottom > max_side)
        return fail(error, "the font's glyphs are too large");
    GlyphSet set;
    set.width = b.right - b.left;
    set.height = b.top - b.bottom;
    set.xoff = b.left;
    set.descent = -b.bottom;
    if (size_t(glyphs - first) > most_glyphs(set.glyph_bytes())) return too_large(error, "OpenType font");
    blank_glyphs(&set, glyphs - first);
    for (size_t g = first; g < glyphs; g++) {
        Glyph& gl = set.glyphs[g - first];
        const Img& m = img[g];
        size_t stride = size_t(m.w + 7) / 8;
        for (int y = 0; y < m.h; y++)
            or_row(gl.bits.data() + size_t(b.top - m.top + y) * set.stride(), m.left - b.left,
                   rows.data() + m.rows + size_t(y) * stride, m.w);
        codes.give(g, &gl);
        gl.advance = std::max(0, m.adv);
        if (FT_HAS_GLYPH_NAMES(face)) {
            char name[64];
            if (FT_Get_Glyph_Name(face, FT_UInt(g), name, sizeof name) == 0) gl.name = name;
        }
    }
    if (codes.any()) set.registry = "ISO10646", set.encoding = "1";
    std::string family = sfnt_name(face, 1);
    if (family.empty() && face->family_name) family = face->family_name;
    name_properties(&set, size, family, face->style_flags & FT_STYLE_FLAG_BOLD,
                    face->style_flags & FT_STYLE_FLAG_ITALIC, sfnt_name(face, 0));
    *out = std::move(set);
    return true;
}

}  // namespace sfnt
}  // namespace formats
