// The editor's own glyph-set file: the glyphs' image blocks back to back,
// each 8 + height x ((width + 14) div 8) bytes: width, height, bit phase p,
// bytes per row n (little-endian 16-bit), then height rows of n bytes whose
// bits p .. p + width - 1 are the glyph's pixels. No header, no codes.
#include "internal.h"

namespace formats {

namespace {
int word(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }
void put_word(uint8_t* p, int v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
}  // namespace

// A block's pixels, at whatever bit phase it was captured, as rows of
// (width + 7) div 8 bytes; bits past the width are 0.
void block_to_bits(const uint8_t* rec, int width, int height, uint8_t* bits) {
    int phase = word(rec + 4) & 7, nb = word(rec + 6);
    size_t stride = size_t(width + 7) / 8;
    for (int row = 0; row < height; row++) {
        const uint8_t* src = rec + 8 + size_t(row) * nb;
        uint8_t* dst = bits + size_t(row) * stride;
        // Byte b of the glyph row is bits 8b + phase .. of the block row.
        for (size_t b = 0; b < stride; b++) {
            unsigned hi = src[b], lo = int(b) + 1 < nb ? src[b + 1] : 0;
            dst[b] = uint8_t((hi << phase | lo >> (8 - phase)) & 0xFF);
        }
        if (width % 8) dst[stride - 1] &= uint8_t(0xFF << (8 - width % 8));
    }
}

size_t glyphset_record_size(int width, int height) { return 8 + size_t(height) * size_t((width + 14) / 8); }

// A record is drawn as its own header says, so only a header that
// describes exactly a glyph of the file's size makes it a record.
bool glyphset_header(const uint8_t* rec, int width, int height) {
    int phase = word(rec + 4);
    return word(rec) == width && word(rec + 2) == height && phase >= 0 && phase <= 7 &&
           word(rec + 6) == (phase + width - 1) / 8 + 1;
}

size_t glyphset_records(const uint8_t* d, size_t n, int* width, int* height) {
    if (n < 4) return 0;
    int x = word(d), y = word(d + 2);
    if (x < 1 || x > 300 || y < 1 || y > 300) return 0;
    size_t r = glyphset_record_size(x, y), count = n / r;
    for (size_t k = 0; k < count; k++)
        if (!glyphset_header(d + k * r, x, y)) return 0;
    if (count && width) *width = x;
    if (count && height) *height = y;
    return count;
}

namespace {

// The set a glyph-set file's records make, without its glyphs, and their
// count; 0 with the reason for a file that is none or too large.
size_t records_of(const uint8_t* d, size_t n, GlyphSet* s, std::string* error) {
    int x = 0, y = 0;
    size_t count = glyphset_records(d, n, &x, &y);
    if (count == 0) return fail(error, "not a glyph-set file"), 0;
    if (count > most_glyphs(size_t(x + 7) / 8 * size_t(y))) return too_large(error, "glyph-set file"), 0;
    s->width = x;
    s->height = y;
    return count;
}

// Each record in turn to each, in one glyph's room.
bool read_each(const uint8_t* d, size_t n, const Each& each, GlyphSet* out, std::string* error) {
    GlyphSet s;
    size_t count = records_of(d, n, &s, error);
    if (count == 0) return false;
    size_t r = glyphset_record_size(s.width, s.height);
    Bits room = blank(s).bits;
    for (size_t k = 0; k < count; k++) {
        Glyph g;
        if (room.size() != s.glyph_bytes()) room = blank(s).bits;
        g.bits = std::move(room);
        block_to_bits(d + k * r, s.width, s.height, g.bits.data());
        each(k, s, g);
        room = std::move(g.bits);
    }
    *out = std::move(s);
    return true;
}

}  // namespace

bool read_glyphset(const uint8_t* d, size_t n, GlyphSet* out, std::string* error) {
    GlyphSet s;
    size_t count = records_of(d, n, &s, error);
    if (count == 0) return false;
    int x = s.width, y = s.height;
    size_t r = glyphset_record_size(x, y);
    blank_glyphs(&s, count);
    for (size_t k = 0; k < count; k++) block_to_bits(d + k * r, x, y, s.glyphs[k].bits.data());
    *out = std::move(s);
    return true;
}

struct GlyphsetRecords::State {
    int width = 0, height = 0;
    size_t record = 0, records = 0;
    std::vector<uint8_t> part;  // a record cut where the bytes ended
    PixelStore store{0};
    bool bad = false;
};

GlyphsetRecords::GlyphsetRecords() : s_(new State) {}
GlyphsetRecords::~GlyphsetRecords() = default;

bool GlyphsetRecords::begin(const uint8_t* head, size_t n, uint64_t size) {
    if (n < 8) return false;
    int x = word(head), y = word(head + 2);
    if (x < 1 || x > 300 || y < 1 || y > 300 || !glyphset_header(head, x, y)) return false;
    s_->width = x, s_->height = y;
    s_->record = glyphset_record_size(x, y);
    s_->records = size_t(size / s_->record);
    s_->store = PixelStore(size_t(x + 7) / 8 * size_t(y));
    // More records than a set holds: read whole, where that is said.
    if (s_->records == 0 || s_->records > most_glyphs(size_t(x + 7) / 8 * size_t(y))) return false;
    s_->store.reserve(s_->records);
    return true;
}

bool GlyphsetRecords::add(const uint8_t* d, size_t n) {
    State& s = *s_;
    auto take = [&](const uint8_t* rec) {
        if (!glyphset_header(rec, s.width, s.height)) return s.bad = true, false;
        block_to_bits(rec, s.width, s.height, s.store.add());
        return true;
    };
    // Past the last whole record the bytes are no record's.
    while (n > 0 && !s.bad && s.store.count() < s.records) {
        if (!s.part.empty() || n < s.record) {
            size_t k = std::min(n, s.record - s.part.size());
            s.part.insert(s.part.end(), d, d + k);
            d += k, n -= k;
            if (s.part.size() < s.record) break;
            if (!take(s.part.data())) return false;
            s.part.clear();
        } else {
            if (!take(d)) return false;
            d += s.record, n -= s.record;
        }
    }
    return !s.bad;
}

bool GlyphsetRecords::finish(GlyphSet* out, std::string* error) {
    State& s = *s_;
    if (s.bad || s.store.count() == 0 || s.store.count() < s.records) return fail(error, "not a glyph-set file");
    GlyphSet set;
    set.width = s.width;
    set.height = s.height;
    set.glyphs.resize(s.store.count());
    s.store.hand_out(&set);
    *out = std::move(set);
    return true;
}

namespace {

bool sniff(const uint8_t* d, size_t n, const std::string&) { return glyphset_records(d, n, nullptr, nullptr) > 0; }

bool read(const uint8_t* d, size_t n, const ReadOptions& o, GlyphSet* out, std::string* error) {
    return o.each ? read_each(d, n, *o.each, out, error) : read_glyphset(d, n, out, error);
}

bool fit(Fit* f, std::string* error) {
    GlyphSet& m = f->m;
    if (m.width > 300 || m.height > 300) return fail(error, "the glyph-set file holds glyphs up to 300x300");
    f->add(Loss::codes_dropped, f->coded, std::string("glyphs lose their codes (") + f->who + " holds none)");
    widths_lost(f);
    plain_losses(f, false);
    no_codes(&m);
    no_advance(&m);
    strip_extras(&m);
    return true;
}

bool write(const GlyphSet& s, const Fit&, std::vector<uint8_t>* out, std::string*) {
    size_t r = glyphset_record_size(s.width, s.height), stride = s.stride();
    out->assign(r * s.glyphs.size(), 0);
    for (size_t k = 0; k < s.glyphs.size(); k++) {
        uint8_t* rec = out->data() + k * r;
        put_word(rec, s.width);
        put_word(rec + 2, s.height);
        put_word(rec + 4, 0);
        put_word(rec + 6, int(stride));
        memcpy(rec + 8, s.glyphs[k].bits.data(), s.glyph_bytes());
    }
    return true;
}

}  // namespace

const FormatInfo glyphset_format = {
    Format::glyphset, "glyphset", {}, "the glyph-set file", {}, nullptr, sniff, read, fit, write,
};

}  // namespace formats
