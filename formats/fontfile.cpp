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
    uint32_t size = 0;  // the file's, as told
    // A BDF is read as its bytes come, its glyphs' pixels into one store:
    // no buffer of the file.
    std::unique_ptr<formats::BdfStream> bdf;
    formats::Each take;
    std::unique_ptr<formats::PixelStore> store;
    std::string why;  // the stream's fault, told by fontin_read
    // Or its glyphs into the editor's own blocks as they come.
    const FONTSINK* sink = nullptr;
    bool sinking = false, starved = false;  // starved: the sink ran out of memory
    size_t read = 0, sunk = 0;              // glyphs read, and given to the sink
    bool coded = false;
} in;

struct Out {
    formats::GlyphSet set;
    // The glyphs' pixels as they come, in one store; the last store.count()
    // glyphs take theirs once the set is asked for whole.
    formats::PixelStore store{0};
    std::vector<formats::Loss> losses;
    bool unfitted = false;  // the losses could not be worked out: nothing is written unsaid
    std::vector<uint8_t> file;
    std::vector<int32_t> unicode;  // worked out at the first fontout_unicode
    bool mapped = false;
    formats::Format layout = formats::Format::c;  // what a .c or .h name is written as
    int moved = 0;  // rows the baseline went down from the one read (boxes go up by as many)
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

// ---- The details blocks: little-endian fields, each read back checked, so a
// block from a damaged recovery file is refused, never misread.

// Into `to`, or only counted where it is null: a block is asked for its
// size, then written where it is kept.
struct Writer {
    uint8_t* to;
    size_t at = 0;
    int sized;  // bytes of the length field that leads the block
    Writer(uint8_t* out, int size_bytes, uint8_t mark) : to(out), sized(size_bytes) {
        n(0, size_bytes);
        n(mark, 1);
    }
    void n(uint32_t v, int bytes) {
        if (to) {
            uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
            memcpy(to + at, b, size_t(bytes));
        }
        at += size_t(bytes);
    }
    void text(const std::string& t) {
        n(uint32_t(t.size()), 4);
        if (to && !t.empty()) memcpy(to + at, t.data(), t.size());
        at += t.size();
    }
    // The block's length into its leading field, once all is written.
    size_t seal() {
        if (to)
            for (int k = 0; k < sized; k++) to[k] = uint8_t(at >> (8 * k));
        return at;
    }
};

struct Reader {
    const uint8_t* p;
    size_t left;
    bool ok = true;
    uint32_t n(int bytes) {
        if (size_t(bytes) > left) ok = false;
        uint32_t v = 0;
        for (int k = 0; ok && k < bytes; k++) v |= uint32_t(p[k]) << (8 * k);
        if (ok) p += bytes, left -= size_t(bytes);
        return v;
    }
    int32_t i() { return int32_t(n(4)); }
    std::string text() {
        uint32_t k = n(4);
        if (k > left) ok = false;
        if (!ok) return {};
        std::string t(reinterpret_cast<const char*>(p), k);
        p += k, left -= k;
        return t;
    }
    // A block's fields, past its length and its mark; not ok if the mark is another's.
    static Reader block(const uint8_t* d, size_t size, int size_bytes, uint8_t mark) {
        Reader r{d, size};
        r.n(size_bytes);
        if (r.n(1) != mark) r.ok = false;
        return r;
    }
};

constexpr uint8_t font_mark = 'F', glyph_mark = 'G';

int16_t advance16(int a) { return a == formats::unset ? int16_t(FONT_NOADVANCE) : int16_t(std::clamp(a, -32767, 32767)); }

// The font's block into `to` (null: only its size; else room of that
// size); 0 when the file said nothing more.
uint32_t font_block(const formats::GlyphSet& s, uint8_t* to) {
    if (s.font_name.empty() && s.point == 0 && s.xres == 0 && s.yres == 0 && s.properties.empty() &&
        s.comments.empty())
        return 0;
    Writer w(to, 4, font_mark);
    w.text(s.font_name);
    for (int v : {s.point, s.xres, s.yres, s.descent}) w.n(uint32_t(v), 4);
    w.n(uint32_t(s.properties.size()), 4);
    for (const std::string& t : s.properties) w.text(t);
    w.n(uint32_t(s.comments.size()), 4);
    for (const std::string& t : s.comments) w.text(t);
    return uint32_t(w.seal());
}

// Numbers no reader gives (a block is only as sound as the file it came back from).
bool plausible(std::initializer_list<int> values) {
    for (int v : values)
        if (v != formats::unset && (v < -999999999 || v > 999999999)) return false;
    return true;
}

// A block back onto the set; false, the set as it was, for one that is not sound.
bool take_font(const uint8_t* d, formats::GlyphSet* s, int* descent_read) {
    Reader r = Reader::block(d, fontdetails_size(d), 4, font_mark);
    formats::GlyphSet t;
    t.font_name = r.text();
    t.point = r.i(), t.xres = r.i(), t.yres = r.i();
    int descent = r.i();
    for (auto* list : {&t.properties, &t.comments}) {
        uint32_t count = r.n(4);
        for (uint32_t k = 0; r.ok && k < count; k++) list->push_back(r.text());
    }
    if (!r.ok || r.left != 0 || !plausible({t.point, t.xres, t.yres})) return false;
    s->font_name = std::move(t.font_name);
    s->point = t.point, s->xres = t.xres, s->yres = t.yres;
    s->properties = std::move(t.properties);
    s->comments = std::move(t.comments);
    *descent_read = descent;
    return true;
}

// A glyph's block the same way; 0 also when it is more than a block holds
// (the glyph keeps its name no longer).
uint16_t glyph_block(const formats::Glyph& g, uint8_t* to) {
    if (g.name.empty() && g.alt_code < 0 && g.swidth == formats::unset && !g.box.known && g.unicode.empty())
        return 0;
    Writer w(to, 2, glyph_mark);
    w.text(g.name);
    for (int v : {g.alt_code, g.swidth, g.advance}) w.n(uint32_t(v), 4);
    w.n(g.box.known, 1);
    for (int v : {g.box.w, g.box.h, g.box.x, g.box.y}) w.n(uint32_t(v), 4);
    w.n(uint32_t(g.unicode.size()), 4);
    for (const std::u32string& u : g.unicode) {
        w.n(uint32_t(u.size()), 4);
        for (char32_t c : u) w.n(uint32_t(c), 4);
    }
    size_t n = w.seal();
    return n > 0xFFFF ? 0 : uint16_t(n);
}

// The glyph's details back from its block; the advance read, to tell a
// changed one. false, the glyph as it was, for a block that is not sound.
bool take_glyph(const uint8_t* d, formats::Glyph* g, int* advance_read) {
    Reader r = Reader::block(d, glyphdetails_size(d), 2, glyph_mark);
    formats::Glyph t;
    t.name = r.text();
    t.alt_code = r.i(), t.swidth = r.i();
    int advance = r.i();
    t.box.known = r.n(1) != 0;
    t.box.w = r.i(), t.box.h = r.i(), t.box.x = r.i(), t.box.y = r.i();
    uint32_t count = r.n(4);
    for (uint32_t k = 0; r.ok && k < count; k++) {
        uint32_t len = r.n(4);
        if (len > r.left / 4) r.ok = false;
        std::u32string u;
        for (uint32_t c = 0; r.ok && c < len; c++) u.push_back(char32_t(r.n(4)));
        t.unicode.push_back(std::move(u));
    }
    const formats::Box& b = t.box;
    if (!r.ok || r.left != 0 || !plausible({t.swidth, b.x, b.y}) || b.w < 0 || b.h < 0 ||
        b.w > formats::max_side || b.h > formats::max_side)
        return false;
    g->name = std::move(t.name);
    g->alt_code = t.alt_code, g->swidth = t.swidth, g->box = t.box;
    g->unicode = std::move(t.unicode);
    *advance_read = advance;
    return true;
}

// A property line's number moved by d (FONT_ASCENT 14 -> 13).
void move_property(std::string* line, const char* key, int d) {
    size_t k = strlen(key);
    if (line->compare(0, k, key) != 0 || line->size() <= k || (*line)[k] != ' ') return;
    char* end;
    long v = strtol(line->c_str() + k + 1, &end, 10);
    if (end == line->c_str() + k + 1 || *end != 0) return;
    *line = std::string(key) + " " + std::to_string(v + d);
}

}  // namespace

uint32_t fontdetails_size(const uint8_t* details) { return details == nullptr ? 0 : Reader{details, 4}.n(4); }
uint16_t glyphdetails_size(const uint8_t* details) { return details == nullptr ? 0 : uint16_t(Reader{details, 2}.n(2)); }

void fontin_begin(void) { in = In(); }

void fontin_expect(uint32_t size) { in.size = size; }

void fontin_sink(const FONTSINK* sink) { in.sink = sink; }

// Glyph pixels as an image block of the font's size, at bit phase 0.
static void put_block(uint8_t* block, const formats::GlyphSet& font, const uint8_t* bits) {
    size_t stride = font.stride();
    memset(block, 0, formats::glyphset_record_size(font.width, font.height));
    put_word(block, font.width);
    put_word(block + 2, font.height);
    put_word(block + 4, 0);
    put_word(block + 6, int(stride));
    memcpy(block + 8, bits, font.glyph_bytes());
}

// A glyph into the sink's block, its details into the room it gives.
static void sink_glyph(const formats::GlyphSet& font, const formats::Glyph& g) {
    if (in.sunk == size_t(in.sink->most) || in.starved) return;
    uint16_t n = glyph_block(g, nullptr);
    uint8_t* details = nullptr;
    uint8_t* block = in.sink->glyph(g.code, advance16(g.advance), n, &details);
    if (block == nullptr || (n != 0 && details == nullptr)) {
        in.starved = true;
        return;
    }
    put_block(block, font, g.bits.data());
    if (n != 0) glyph_block(g, details);
    in.sunk++;
    in.coded |= g.code >= 0;
}

// A BDF's glyphs as they are read: to the sink when it takes the font,
// else their pixels into the store, the rest into the set, and the
// reader's room back to it.
static void take_read(size_t k, const formats::GlyphSet& font, formats::Glyph& g) {
    in.read = k + 1;
    if (k == 0 && in.sink != nullptr) {
        size_t told = in.bdf->expected();
        in.sinking = told > 0 && told <= size_t(in.sink->most) && in.sink->cell(int16_t(font.width), int16_t(font.height));
    }
    if (in.sinking) return sink_glyph(font, g);
    if (!in.store) {
        in.store.reset(new formats::PixelStore(font.glyph_bytes()));
        in.store->reserve(in.bdf->expected());
        in.set.glyphs.reserve(in.bdf->expected());
    }
    memcpy(in.store->add(), g.bits.data(), g.bits.size());
    formats::Bits room = std::move(g.bits);
    in.set.glyphs.push_back(std::move(g));
    g.bits = std::move(room);
}

// The first bytes tell a BDF, which no other format's file starts as.
static void start(const uint8_t* bytes, uint16_t n) {
    if (formats::detect(bytes, n, "") == formats::Format::bdf) {
        in.take = take_read;
        in.bdf.reset(new formats::BdfStream(&in.take, in.size));
    } else {
        try {
            in.bytes.reserve(in.size);
        } catch (const std::bad_alloc&) {
            // fontin_add says so when the bytes do not fit
        }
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
        if (in.bytes.empty() && !in.bdf) start(bytes, n);
        if (!in.bdf)
            in.bytes.insert(in.bytes.end(), bytes, bytes + n);
        else if (in.why.empty() && !in.bdf->add(bytes, n, &in.why) && in.why.empty())
            in.why = "not a BDF file";
        if (in.starved) return 0;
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

// The font the stream read: its glyphs were put in the set as they came.
static bool finish_bdf(std::string* why) {
    formats::GlyphSet font;
    if (!why->empty() || !in.bdf->finish(&font, why)) return false;
    if (!in.sinking) {
        font.glyphs = std::move(in.set.glyphs);
        in.store->hand_out(&font);
    }
    in.set = std::move(font);
    in.bdf.reset();
    in.store.reset();
    return true;
}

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
        info->descent = FONT_NOBASE;
        return 1;
    }
    formats::ReadOptions o;
    o.name = name;
    o.pixels = in.pixels;
    std::string why = in.why;
    bool read = in.bdf ? finish_bdf(&why) : formats::read_any(d, n, o, &in.set, &why);
    if (!read) return why.find(" too large") != std::string::npos ? -1 : 0;
    std::vector<uint8_t>().swap(in.bytes);
    in.width = in.set.width;
    in.height = in.set.height;
    info->width = int16_t(in.width > 300 || in.height > 300 ? 0 : in.width);
    info->height = int16_t(in.width > 300 || in.height > 300 ? 0 : in.height);
    size_t count = in.sinking ? in.read : in.set.glyphs.size();
    info->count = int32_t(std::min<size_t>(count, 0x7FFFFFFF));
    info->built = int32_t(in.sunk);
    info->coded = in.coded;
    for (const formats::Glyph& g : in.set.glyphs) info->coded |= g.code >= 0;
    copy(info->registry, sizeof info->registry, in.set.registry);
    copy(info->encoding, sizeof info->encoding, in.set.encoding);
    const formats::GlyphSet& t = in.set;
    info->descent = t.descent == formats::unknown_descent ? int16_t(FONT_NOBASE)
                                                          : int16_t(std::clamp(t.descent, -32767, 32767));
    info->xoff = int16_t(std::clamp(t.xoff, -32767, 32767));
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
    put_block(block, in.set, g.bits.data());
    return g.code;
}

int32_t fontin_code(int32_t i) { return in.glyphset ? -1 : in.set.glyphs[size_t(i)].code; }

int16_t fontin_advance(int32_t i) {
    return in.glyphset ? int16_t(FONT_NOADVANCE) : advance16(in.set.glyphs[size_t(i)].advance);
}

uint32_t fontin_fontdetails(uint8_t* to) { return in.glyphset ? 0 : font_block(in.set, to); }

uint16_t fontin_details(int32_t i, uint8_t* to) { return in.glyphset ? 0 : glyph_block(in.set.glyphs[size_t(i)], to); }

void fontin_end(void) { in = In(); }

void fontout_begin(int16_t width, int16_t height, int32_t glyphs, const char* registry, const char* encoding) {
    out = Out();
    out.set.width = width;
    out.set.height = height;
    out.set.registry = registry;
    out.set.encoding = encoding;
    out.store = formats::PixelStore(out.set.glyph_bytes());
    try {
        out.set.glyphs.reserve(size_t(std::max<int32_t>(glyphs, 0)));
        out.store.reserve(size_t(std::max<int32_t>(glyphs, 0)));
    } catch (const std::bad_alloc&) {
        // each glyph then says it when it finds no room
    }
}

// The set given, every glyph with its pixels.
static formats::GlyphSet& whole(void) {
    if (out.store.count() > 0) out.store.hand_out(&out.set, out.set.glyphs.size() - out.store.count());
    return out.set;
}

int16_t fontout_add(const uint8_t* block, int32_t code) { return fontout_glyph(block, code, FONT_NOADVANCE, nullptr); }

void fontout_font(int16_t descent, int16_t xoff, const uint8_t* details) {
    formats::GlyphSet& s = out.set;
    int read = formats::unknown_descent;
    if (details != nullptr) {
        try {
            take_font(details, &s, &read);
        } catch (const std::bad_alloc&) {
            // the font goes out with what it has; fontout_make says if memory is short
        }
    }
    s.descent = descent == FONT_NOBASE ? formats::unknown_descent : descent;
    s.xoff = xoff;
    out.moved = 0;
    if (read != formats::unknown_descent && s.descent != formats::unknown_descent && read != s.descent) {
        // The ascent and descent the font says follow its baseline.
        out.moved = s.descent - read;
        for (std::string& p : s.properties) {
            move_property(&p, "FONT_ASCENT", -out.moved);
            move_property(&p, "FONT_DESCENT", out.moved);
        }
    }
}

int16_t fontout_glyph(const uint8_t* block, int32_t code, int16_t advance, const uint8_t* details) {
    try {
        formats::Glyph g;
        g.code = code;
        g.advance = advance == FONT_NOADVANCE ? formats::unset : advance;
        int read;
        if (details != nullptr && take_glyph(details, &g, &read)) {
            if (read != g.advance) g.swidth = formats::unset;  // worked out again from the new advance
            if (g.box.known) g.box.y -= out.moved;  // the ink stays in the cell, the baseline moved
        }
        out.set.glyphs.push_back(std::move(g));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    try {
        formats::block_to_bits(block, out.set.width, out.set.height, out.store.add());
    } catch (const std::bad_alloc&) {
        out.set.glyphs.pop_back();
        return 0;
    }
    return 1;
}

void fontout_number(int32_t first) {
    formats::GlyphSet& s = out.set;
    for (size_t k = 0; k < s.glyphs.size(); k++) s.glyphs[k].code = first + int32_t(k);
    s.registry = "ISO10646";
    s.encoding = "1";
}


static formats::Format target(const char* name) {
    formats::Format f = formats::format_for_name(name);
    return f == formats::Format::c ? out.layout : f;
}

// Fonts whose glyphs are found by their codes: a set without any is numbered
// before it goes there rather than written with none. C sources are numbered
// from 0 unasked, as a program's table of glyphs would be.
int16_t fontout_wantscodes(const char* name) {
    formats::Format f = formats::format_for_name(name);
    const formats::FormatInfo* info = formats::format_info(f);
    return info != nullptr && info->by_code && f != formats::Format::c;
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

int16_t fontout_glyphsetlosses(void) { return fontout_losses(nullptr); }

int16_t fontout_losses(const char* name) {
    try {
        out.losses = name == nullptr ? formats::losses(whole(), formats::Format::glyphset, formats::WriteOptions())
                                     : formats::losses(whole(), target(name), options(name));
        out.unfitted = false;
    } catch (const std::bad_alloc&) {
        out.losses.clear();  // fontout_make then says there is no memory
        out.unfitted = true;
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
    if (out.unfitted) return 0;
    try {
        // The set goes into the file as it is, not copied.
        if (!formats::write(std::move(whole()), target(name), options(name), &out.file, &why)) return 0;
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
    return whole();
}
