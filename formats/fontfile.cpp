// The editor's door: image blocks to and from the glyph-set record.
#include "fontfile.h"

#include <algorithm>
#include <cstring>

#include "charset.h"
#include "internal.h"

namespace {

struct In {
    std::vector<uint8_t> bytes;
    formats::GlyphSet set;
    bool glyphset = false;
    int width = 0, height = 0;
    int pixels = 0;  // an outline font's size
} in;

struct Out {
    formats::GlyphSet set;
    std::vector<formats::Loss> losses;
    std::vector<uint8_t> file;
    std::vector<int32_t> unicode;  // worked out at the first fontout_unicode
    bool mapped = false;
    formats::Format layout = formats::Format::c;  // what a .c or .h name is written as
} out;

void copy(char* to, size_t n, const std::string& from) {
    size_t k = std::min(n - 1, from.size());
    memcpy(to, from.data(), k);
    to[k] = 0;
}

void put_word(uint8_t* p, int v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

formats::WriteOptions options(const char* name) {
    formats::WriteOptions o;
    o.name = name;
    return o;
}

}  // namespace

void fontin_begin(void) { in = In(); }

void fontin_expect(uint32_t size) {
    try {
        in.bytes.reserve(size);
    } catch (const std::bad_alloc&) {
        // fontin_add says so when the bytes do not fit
    }
}

int16_t fontin_glyphset(const uint8_t* header, int16_t* width, int16_t* height) {
    int x = header[0] | header[1] << 8, y = header[2] | header[3] << 8;
    if (x < 1 || x > 300 || y < 1 || y > 300 || !formats::glyphset_header(header, x, y)) return 0;
    *width = int16_t(x);
    *height = int16_t(y);
    return 1;
}

int16_t fontin_record(const uint8_t* header, int16_t width, int16_t height) {
    return formats::glyphset_header(header, width, height);
}

int16_t fontin_add(const uint8_t* bytes, uint16_t n) {
    try {
        in.bytes.insert(in.bytes.end(), bytes, bytes + n);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int16_t fontin_needsize(int16_t pixels) {
    formats::ReadOptions o;
    o.pixels = pixels;
    return formats::needs_size(in.bytes.data(), in.bytes.size(), o);
}

void fontin_size(int16_t pixels) { in.pixels = pixels; }

static int16_t read_in(const char* name, FONTINFO* info) {
    const uint8_t* d = in.bytes.data();
    size_t n = in.bytes.size();
    size_t records = formats::glyphset_records(d, n, &in.width, &in.height);
    if (records > 0) {
        // The editor's own file: its records, phases and all, are glyphs as they are.
        in.glyphset = true;
        info->glyphset = 1;
        info->width = int16_t(in.width);
        info->height = int16_t(in.height);
        info->count = int32_t(std::min<size_t>(records, 0x7FFFFFFF));
        return 1;
    }
    formats::ReadOptions o;
    o.name = name;
    o.pixels = in.pixels;
    std::string why;
    if (!formats::read_any(d, n, o, &in.set, &why)) return why.find(" too large") != std::string::npos ? -1 : 0;
    std::vector<uint8_t>().swap(in.bytes);
    in.width = in.set.width;
    in.height = in.set.height;
    info->width = int16_t(in.width > 300 || in.height > 300 ? 0 : in.width);
    info->height = int16_t(in.width > 300 || in.height > 300 ? 0 : in.height);
    info->count = int32_t(std::min<size_t>(in.set.glyphs.size(), 0x7FFFFFFF));
    for (const formats::Glyph& g : in.set.glyphs) info->coded |= g.code >= 0;
    copy(info->registry, sizeof info->registry, in.set.registry);
    copy(info->encoding, sizeof info->encoding, in.set.encoding);
    return 1;
}

int16_t fontin_read(const char* name, FONTINFO* info) {
    memset(info, 0, sizeof *info);
    try {
        return read_in(name, info);
    } catch (const std::bad_alloc&) {
        in.set = formats::GlyphSet();
        return -1;
    }
}

int32_t fontin_glyph(int32_t i, uint8_t* block) {
    size_t r = formats::glyphset_record_size(in.width, in.height);
    if (in.glyphset) {
        memcpy(block, in.bytes.data() + size_t(i) * r, r);
        return -1;
    }
    const formats::Glyph& g = in.set.glyphs[size_t(i)];
    memset(block, 0, r);
    size_t stride = in.set.stride();
    put_word(block, in.width);
    put_word(block + 2, in.height);
    put_word(block + 4, 0);
    put_word(block + 6, int(stride));
    memcpy(block + 8, g.bits.data(), in.set.glyph_bytes());
    return g.code;
}

int32_t fontin_code(int32_t i) { return in.glyphset ? -1 : in.set.glyphs[size_t(i)].code; }

void fontin_end(void) { in = In(); }

void fontout_begin(int16_t width, int16_t height, const char* registry, const char* encoding) {
    out = Out();
    out.set.width = width;
    out.set.height = height;
    out.set.registry = registry;
    out.set.encoding = encoding;
}

int16_t fontout_add(const uint8_t* block, int32_t code) {
    try {
        formats::Glyph g = formats::blank(out.set);
        formats::block_to_bits(block, out.set.width, out.set.height, g.bits.data());
        g.code = code;
        out.set.glyphs.push_back(std::move(g));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

static formats::Format target(const char* name) {
    formats::Format f = formats::format_for_name(name);
    return f == formats::Format::c ? out.layout : f;
}

int16_t fontout_layouts(const char* name) { return formats::format_for_name(name) == formats::Format::c; }

void fontout_layout(int16_t layout) {
    static const formats::Format layouts[] = {formats::Format::c, formats::Format::gfx, formats::Format::lvgl};
    out.layout = layouts[layout >= 0 && layout < 3 ? layout : 0];
}

const char* fontin_kind(const uint8_t* head, uint32_t n, uint32_t size, const char* name) {
    // A glyph-set file by its rule over what the head holds of its records,
    // the size being whole records of the first one's size.
    if (n >= 4) {
        int w = int16_t(head[0] | head[1] << 8), h = int16_t(head[2] | head[3] << 8);
        if (w >= 1 && w <= 300 && h >= 1 && h <= 300) {
            size_t rec = formats::glyphset_record_size(w, h);
            size_t whole = std::min<size_t>(n, size) / rec * rec;
            int gw, gh;
            if (size % rec == 0 && whole > 0 && formats::glyphset_records(head, whole, &gw, &gh) > 0)
                return formats::format_word(formats::Format::glyphset);
        }
    }
    if (formats::is_gzip(head, n)) return nullptr;
    formats::Format f = formats::detect(head, n, name);
    return f == formats::Format::none || f == formats::Format::glyphset ? nullptr : formats::format_word(f);
}

int16_t fontout_format(const char* name) { return target(name) != formats::Format::none; }

int16_t fontout_ownreader(const char* name) { return formats::own_readback(target(name)); }

int16_t fontout_losses(const char* name) {
    try {
        out.losses = formats::losses(out.set, target(name), options(name));
    } catch (const std::bad_alloc&) {
        out.losses.clear();  // fontout_make then says there is no memory
    }
    return int16_t(std::min<size_t>(out.losses.size(), 100));
}

// The editor's loss kinds are the formats' own, value for value.
#define SAME_LOSS(editor, ours) static_assert(int(editor) == int(formats::Loss::ours), #editor);
SAME_LOSS(FONTLOSS_DROPPED, glyphs_dropped)
SAME_LOSS(FONTLOSS_PADDED, glyphs_padded)
SAME_LOSS(FONTLOSS_RESIZED, size_changed)
SAME_LOSS(FONTLOSS_CODES, codes_dropped)
SAME_LOSS(FONTLOSS_UNCODED, uncoded_dropped)
SAME_LOSS(FONTLOSS_RENUMBERED, codes_renumbered)
SAME_LOSS(FONTLOSS_UNICODE, unicode_dropped)
SAME_LOSS(FONTLOSS_SEQUENCES, sequences_dropped)
SAME_LOSS(FONTLOSS_WIDTHS, widths_changed)
SAME_LOSS(FONTLOSS_NAMES, names_dropped)
SAME_LOSS(FONTLOSS_FONT, font_dropped)
SAME_LOSS(FONTLOSS_SHARED, codes_shared)
SAME_LOSS(FONTLOSS_BYTES, console_bytes)
SAME_LOSS(FONTLOSS_GLYPHS, console_glyphs)
SAME_LOSS(FONTLOSS_WIDTH, console_width)
#undef SAME_LOSS

FONTLOSS fontout_loss(int16_t i) {
    const formats::Loss& l = out.losses[size_t(i)];
    return FONTLOSS{int16_t(l.kind), int32_t(std::min<long>(l.count, 0x7FFFFFFF))};
}

int16_t fontout_make(const char* name, const uint8_t** bytes, uint32_t* size) {
    std::string why;
    try {
        if (!formats::write(out.set, target(name), options(name), &out.file, &why)) return 0;
    } catch (const std::bad_alloc&) {
        out.file = std::vector<uint8_t>();
        return 0;
    }
    *bytes = out.file.data();
    *size = uint32_t(out.file.size());
    return 1;
}

void fontout_end(void) { out = Out(); }

int32_t fontout_unicode(int32_t i) {
    if (i < 0 || size_t(i) >= out.set.glyphs.size()) return -1;
    if (!out.mapped) {
        out.mapped = true;
        bool own = out.set.registry.empty() || out.set.unicode_codes();
        if (own || !formats::unicode_codes(out.set, &out.unicode)) {
            out.unicode.clear();
            for (const formats::Glyph& g : out.set.glyphs) out.unicode.push_back(own ? g.code : -1);
        }
    }
    return out.unicode[size_t(i)];
}

static bool own_codes(const char* registry) { return !*registry || strcmp(registry, "ISO10646") == 0; }

int32_t fontcode_unicode(const char* registry, const char* encoding, int32_t code) {
    return own_codes(registry) ? code : charset::unicode_of(registry, encoding, code);
}

int32_t fontcode_of(const char* registry, const char* encoding, int32_t cp) {
    return own_codes(registry) ? cp : charset::code_of(registry, encoding, cp);
}

void fontblock_bits(const uint8_t* block, int16_t width, int16_t height, uint8_t* bits) {
    formats::block_to_bits(block, width, height, bits);
}

formats::GlyphSet& formats::fontout_set(void) {
    out.mapped = false;
    return out.set;
}
