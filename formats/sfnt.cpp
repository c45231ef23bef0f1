// The sfnt container and the tables a bitmap font needs, written from a
// set; and our own reader of a file's bitmap strike, which the web build
// (no FreeType) reads back with.
#include "sfnt.h"

#include <algorithm>
#include <climits>

#include "ascii.h"
#include "utf8.h"

namespace formats {
namespace sfnt {

namespace {

// The exponent of the largest power of two not above n, for the binary search fields of cmap
// format 4 and of the table directory. For n = 10 the loop passes 2, 4 and 8 and stops at 16, so
// the answer is 3. Both 0 and 1 give 0.
int log2floor(unsigned n) {
    int k = 0;
    while ((2u << k) <= n) k++;
    return k;
}

// Adds the data up as big-endian 32-bit words, wrapping modulo 2^32. A length that is no multiple
// of 4 counts as if zeros followed, which matches the padding assemble puts after each table.
uint32_t checksum(const uint8_t* d, size_t n) {
    uint32_t sum = 0;
    for (size_t i = 0; i < n; i += 4) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; k++) v = v << 8 | (i + k < n ? d[i + k] : 0);
        sum += v;
    }
    return sum;
}

// Seconds from 1904-01-01 to 2000-01-01: a fixed date keeps the bytes the
// same from run to run.
constexpr int64_t created = 3029529600;

// Code points from 0x10000 up become a surrogate pair. U+1F600 leaves 0xF600 once 0x10000 is taken
// off; its upper bits, 0x3D, give D83D and its low ten, 0x200, give DE00.
std::vector<uint8_t> utf16be(const std::string& text) {
    std::vector<uint8_t> o;
    auto unit = [&o](uint32_t u) {
        o.push_back(uint8_t(u >> 8));
        o.push_back(uint8_t(u));
    };
    for (size_t i = 0; i < text.size();) {
        char32_t v;
        // A byte that does not decode becomes one question mark, and i is moved on by hand here,
        // or the loop would stay on that byte for good.
        if (!utf8::decode(text.data(), text.size(), &i, &v)) v = '?', i++;
        if (v >= 0x10000) {
            unit(0xD800 + ((v - 0x10000) >> 10));
            unit(0xDC00 + ((v - 0x10000) & 0x3FF));
        } else {
            unit(v);
        }
    }
    return o;
}

}  // namespace

// The reverse of utf16be, for names read from a file. An odd last byte is dropped, and a surrogate
// without its partner becomes a question mark, so what reaches utf8::encode is never half a pair.
std::string from_utf16be(const uint8_t* d, size_t n) {
    std::string s;
    for (size_t i = 0; i + 1 < n; i += 2) {
        char32_t v = be16(d + i);
        if (v >= 0xD800 && v < 0xDC00 && i + 3 < n && be16(d + i + 2) >= 0xDC00 && be16(d + i + 2) < 0xE000) {
            v = 0x10000 + ((v - 0xD800) << 10) + (be16(d + i + 2) - 0xDC00);
            // The pair took four bytes: two are skipped here and the loop's own step skips the
            // other two.
            i += 2;
        } else if (v >= 0xD800 && v < 0xE000) {
            v = '?';
        }
        char b[4];
        s.append(b, size_t(utf8::encode(v, b)));
    }
    return s;
}

// Appends to the properties without replacing any. Since property() returns the first match, a key
// that is already in the set would keep its earlier value.
void name_properties(GlyphSet* s, int size, const std::string& family, bool bold, bool italic,
                     const std::string& copyright) {
    // A quote inside the value is doubled, the form property() undoes when it reads the value
    // back.
    auto quoted = [](const std::string& v) {
        std::string q = "\"";
        for (char c : v) q += c == '"' ? std::string("\"\"") : std::string(1, c);
        return q + "\"";
    };
    s->point = size;
    // At 72 dots an inch a point is a pixel, so the same number serves as point size and as
    // PIXEL_SIZE.
    s->xres = s->yres = 72;
    s->properties.push_back("PIXEL_SIZE " + std::to_string(size));
    if (!family.empty()) s->properties.push_back("FAMILY_NAME " + quoted(family));
    s->properties.push_back(std::string("WEIGHT_NAME ") + (bold ? "\"Bold\"" : "\"Medium\""));
    s->properties.push_back(std::string("SLANT ") + (italic ? "\"I\"" : "\"R\""));
    if (!copyright.empty()) s->properties.push_back("COPYRIGHT " + quoted(copyright));
}

namespace {

// PostScript name: printable ASCII without the delimiters, 63 at most.
std::string ps_name(const std::string& s) {
    std::string o;
    for (char c : s)
        if (c > 32 && c < 127 && !strchr("[](){}<>/%", c) && o.size() < 63) o += c;
    return o;
}

// Builds the record array and the string storage side by side and joins them at the end. The
// records go in by ascending id, the order the name table requires; keep it when adding one.
std::vector<uint8_t> name_table(const Layout& l, const std::string& extra) {
    std::string full = l.style == "Regular" ? l.family : l.family + " " + l.style;
    std::string ps = ps_name(l.family) + "-" + ps_name(l.style);
    // Each half is at most 63 characters, but the two and the hyphen may come to more, so the
    // limit is applied again to the whole.
    if (ps.size() > 63) ps.resize(63);
    std::vector<std::pair<int, std::string>> names;
    if (!l.copyright.empty()) names.push_back({0, l.copyright});
    names.push_back({1, l.family});
    names.push_back({2, l.style});
    names.push_back({3, "glyphed: " + ps + " " + std::to_string(l.ppem)});
    names.push_back({4, full});
    names.push_back({5, "Version " + l.version});
    names.push_back({6, ps});
    if (!extra.empty()) names.push_back({10, extra});
    Out o, strings;
    o.u16(0);
    o.u16(unsigned(names.size()));
    // Where the strings start: after the 6-byte header and 12 bytes a record.
    o.u16(unsigned(6 + 12 * names.size()));
    for (auto& [id, text] : names) {
        std::vector<uint8_t> u = utf16be(text);
        // At most 8 names of 4000 bytes make 32000, so the 16-bit lengths and offsets below cannot
        // overflow. The cut is at an even byte, which keeps the 2-byte units whole.
        if (u.size() > 4000) u.resize(4000);
        o.u16(3);
        o.u16(1);
        o.u16(0x409);
        o.u16(unsigned(id));
        o.u16(unsigned(u.size()));
        // The offset is taken before the text is appended, and counts from the start of the string
        // storage.
        o.u16(unsigned(strings.size()));
        strings.b.insert(strings.b.end(), u.begin(), u.end());
    }
    o.b.insert(o.b.end(), strings.b.begin(), strings.b.end());
    return o.b;
}

// Format 4 for the BMP: a segment a run of consecutive codes, by delta
// where the glyph ids run along, else through the id array.
bool cmap4(const std::vector<std::pair<uint32_t, uint16_t>>& map, Out* o) {
    // One segment: its first and last code, and whether ids come by a constant delta or through
    // the id array. SIZE_MAX in first marks the closing segment, which has no map entry.
    struct Seg {
        unsigned start, end;
        bool delta;
        size_t first;  // index into map
    };
    std::vector<Seg> segs;
    // Needs the map in ascending order of code. It stops before 0xFFFF because that code belongs
    // to the closing segment the format demands.
    for (size_t i = 0; i < map.size() && map[i].first < 0xFFFF;) {
        size_t j = i + 1;
        while (j < map.size() && map[j].first < 0xFFFF && map[j].first == map[j - 1].first + 1) j++;
        // Split the run into stretches of consecutive ids (by delta) where
        // they are long enough to pay for a segment of their own.
        size_t k = i;
        while (k < j) {
            size_t e = k + 1;
            while (e < j && map[e].second == map[e - 1].second + 1) e++;
            // A segment costs 8 bytes and an entry of the id array 2, so a stretch of four ids is
            // where its own segment breaks even. A run that is one stretch from end to end takes a
            // delta segment at any length, as it needs no array at all.
            if (e - k >= 4 || (k == i && e == j)) {
                segs.push_back({map[k].first, map[e - 1].first, true, k});
                k = e;
            } else {
                size_t s = k;
                // Gather short stretches into one array segment.
                while (e < j) {
                    // Looks ahead at the next stretch and takes it in unless it is long enough for
                    // its own segment. Codes 65 to 70 with glyphs 5, 9, 10, 11, 12, 20 come out as
                    // three segments: 65 by array, 66 to 69 by delta, 70 by array.
                    size_t f = e + 1;
                    while (f < j && map[f].second == map[f - 1].second + 1) f++;
                    if (f - e >= 4) break;
                    e = f;
                }
                segs.push_back({map[s].first, map[e - 1].first, false, s});
                k = e;
            }
        }
        i = j;
    }
    // Pushed even for an empty map, so the subtable always has at least this segment and log2floor
    // never sees 0. Its delta of 1 takes 0xFFFF to glyph 0.
    segs.push_back({0xFFFF, 0xFFFF, true, SIZE_MAX});
    size_t n = segs.size(), array = 0;
    for (const Seg& s : segs)
        if (!s.delta) array += s.end - s.start + 1;
    // A 14-byte header, a 2-byte pad between the end and start arrays, four 2-byte fields a
    // segment, then the ids. The length field has 16 bits, so a larger map is refused before a
    // byte is written to o.
    size_t length = 16 + 8 * n + 2 * array;
    if (length > 0xFFFF) return false;
    o->u16(4);
    o->u16(unsigned(length));
    o->u16(0);
    o->u16(unsigned(2 * n));
    // The search fields: with 5 segments the range is 2 x 4 = 8, the selector 2 and the shift 10 -
    // 8 = 2.
    unsigned range = 2u << log2floor(unsigned(n));
    o->u16(range);
    o->u16(unsigned(log2floor(unsigned(n))));
    o->u16(unsigned(2 * n) - range);
    for (const Seg& s : segs) o->u16(s.end);
    o->u16(0);
    for (const Seg& s : segs) o->u16(s.start);
    // Deltas work modulo 65536: code 65 with glyph 2 gives 0xFFC1, and 65 + 0xFFC1 wraps to 2.
    // Array segments get 0 because their array holds the final glyph ids.
    for (const Seg& s : segs)
        o->u16(s.first == SIZE_MAX ? 1 : s.delta ? (map[s.first].second - s.start) & 0xFFFF : 0);
    // idRangeOffset: from its own place to the segment's first id.
    size_t before = 0;
    for (size_t i = 0; i < n; i++) {
        const Seg& s = segs[i];
        if (s.delta) {
            o->u16(0);
        } else {
            // Skips the rest of this offset array, its own word included, and then the ids of
            // earlier array segments. With 3 segments, the second being the first to use the
            // array, that is 2 x 2 + 0 = 4 bytes.
            o->u16(unsigned(2 * (n - i) + 2 * before));
            before += s.end - s.start + 1;
        }
    }
    for (const Seg& s : segs)
        if (!s.delta)
            for (unsigned c = s.start; c <= s.end; c++) o->u16(map[s.first + (c - s.start)].second);
    return true;
}

// Needs the map sorted by code too, since a code can only join the last group.
void cmap12(const std::vector<std::pair<uint32_t, uint16_t>>& map, Out* o) {
    std::vector<std::array<uint32_t, 3>> groups;
    for (auto [c, g] : map) {
        // A group grows only while code and glyph id both step by one. The pairs (65,1), (66,2),
        // (67,9) make two groups: 65 to 66 from glyph 1, and 67 alone from glyph 9.
        if (!groups.empty() && groups.back()[1] + 1 == c && groups.back()[2] + (c - groups.back()[0]) == g)
            groups.back()[1] = c;
        else
            groups.push_back({c, c, g});
    }
    o->u16(12);
    o->u16(0);
    o->u32(uint32_t(16 + 12 * groups.size()));
    o->u32(0);
    o->u32(uint32_t(groups.size()));
    for (auto& gr : groups) {
        o->u32(gr[0]);
        o->u32(gr[1]);
        o->u32(gr[2]);
    }
}

}  // namespace

// The value of the first property with this key, or an empty string when there is none, so a
// missing key and an empty value look alike to callers. The key must be followed by a blank, or
// WEIGHT would match WEIGHT_NAME.
std::string property(const GlyphSet& s, const char* key) {
    size_t n = strlen(key);
    for (const std::string& p : s.properties)
        if (p.size() > n && p.compare(0, n, key) == 0 && (p[n] == ' ' || p[n] == '\t')) {
            size_t b = p.find_first_not_of(" \t", n);
            if (b == std::string::npos) return "";
            std::string v = p.substr(b);
            if (v.size() >= 2 && v.front() == '"') {
                std::string o;
                // Starts past the opening quote. A doubled quote stands for one, a single quote
                // ends the value and whatever follows it is ignored; without a closing quote the
                // rest of the line is taken.
                for (size_t i = 1; i < v.size(); i++) {
                    if (v[i] == '"') {
                        if (i + 1 < v.size() && v[i + 1] == '"') {
                            o += '"';
                            i++;
                        } else {
                            break;
                        }
                    } else {
                        o += v[i];
                    }
                }
                return o;
            }
            while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
            return v;
        }
    return "";
}

// Accepts a single font only; collections and WOFF2 start with other tags and are turned down. The
// 12 bytes are the header that parse goes on to read.
bool is_sfnt(const uint8_t* d, size_t n) {
    return n >= 12 && (be32(d) == 0x00010000 || be32(d) == tag("true") || be32(d) == tag("OTTO"));
}

// The entries point into d and copy nothing, so the file's bytes must outlive the Tables. If a tag
// occurs twice, the later entry wins.
bool parse(const uint8_t* d, size_t n, Tables* out, std::string* error) {
    out->at.clear();
    if (!is_sfnt(d, n)) return fail(error, "not an OpenType file");
    unsigned count = be16(d + 4);
    if (12 + 16 * size_t(count) > n) return fail(error, "OpenType table directory cut short");
    for (unsigned i = 0; i < count; i++) {
        const uint8_t* r = d + 12 + 16 * i;
        uint32_t off = be32(r + 8), len = be32(r + 12);
        // The offset is tested first so that n - off cannot wrap below zero; adding off and len
        // instead could overflow where size_t has 32 bits.
        if (off > n || len > n - off) return fail(error, "OpenType table past the end of the file");
        out->at[be32(r)] = {d + off, len};
    }
    return true;
}

bool has_outlines(const Tables& t) {
    return t.at.count(tag("glyf")) || t.at.count(tag("CFF ")) || t.at.count(tag("CFF2"));
}

// The strike's size must fit a byte, hence 1 to 255. A missing or unusable PIXEL_SIZE falls back
// to the cell's height. Both layout and check take the size from here, so the writer and the
// read-back ask for the same strike.
int pixel_size(const GlyphSet& s) {
    long pixel = strtol(property(s, "PIXEL_SIZE").c_str(), nullptr, 10);
    return pixel >= 1 && pixel <= 255 ? int(pixel) : std::clamp(s.height, 1, 255);
}

namespace {

// Where a glyph's ink is in the cell: the rows with ink, and the columns
// of the OR of their bytes; for none (.notdef without a default
// character), a box a pixel inside the cell's advance.
void ink_box(const GlyphSet& s, const Glyph* g, int ascent, Ink* k) {
    // The advance must already be set when this is called. For an 8 pixel wide cell with an ascent
    // of 14 the box is 7 x 14, standing on the baseline; pixel() draws only its frame.
    if (!g) {
        k->left = 0;
        k->top = 0;
        k->width = std::max(1, std::min(s.width, k->advance) - 1);
        k->height = std::max(1, ascent);
        return;
    }
    Bounds b;
    // A glyph without ink keeps the fresh Ink it came with, and a width of 0 is what the table
    // writers test for a blank.
    if (ink_bounds(s, *g, &b)) {
        k->left = b.x0;
        k->top = b.y0;
        k->width = b.x1 - b.x0 + 1;
        k->height = b.y1 - b.y0 + 1;
    }
}

// The names and style the name and OS/2 tables give, from the properties.
void font_style(const GlyphSet& s, Layout* l) {
    l->family = property(s, "FAMILY_NAME");
    if (l->family.empty() && !s.font_name.empty() && s.font_name[0] == '-') {
        // The XLFD's family field.
        size_t a = s.font_name.find('-', 1), b = a == std::string::npos ? a : s.font_name.find('-', a + 1);
        // In -misc-fixed-medium-r the second hyphen is at 5 and the third at 11, so the family is
        // the 5 characters from 6: fixed.
        if (b != std::string::npos) l->family = s.font_name.substr(a + 1, b - a - 1);
    }
    if (l->family.empty()) l->family = "glyphed";
    std::string weight = property(s, "WEIGHT_NAME"), slant = property(s, "SLANT");
    weight = ascii::lowered(weight);
    // A substring is enough, so Demibold counts as bold too. The slant, by contrast, must match as
    // a whole.
    l->bold = weight.find("bold") != std::string::npos || weight.find("black") != std::string::npos ||
              weight.find("heavy") != std::string::npos;
    l->italic = slant == "I" || slant == "O" || slant == "i" || slant == "o";
    l->style = l->bold && l->italic ? "Bold Italic" : l->bold ? "Bold" : l->italic ? "Italic" : "Regular";
    l->copyright = property(s, "COPYRIGHT");
    std::string v = property(s, "FONT_VERSION");
    l->version = v.empty() ? "1.0" : v;
}

}  // namespace

// Works out everything the table writers share. The Layout keeps pointers to the set and its
// glyphs, so the set must stay alive, and its glyph vector unchanged, while the Layout is in use.
bool layout(const GlyphSet& s, Layout* l, std::string* error) {
    l->set = &s;
    // Without a known descent an eighth of the cell goes below the baseline: a height of 16 gives
    // descent 2 and ascent 14.
    l->descent = s.descent != unknown_descent ? s.descent : s.height / 8;
    l->ascent = s.height - l->descent;
    l->ppem = pixel_size(s);
    l->units = l->ppem * units_per_pixel;
    // .notdef: the default character's image when the set names one.
    const Glyph* fallback = nullptr;
    // The value is read as a decimal code. If no glyph has that code the fallback stays null and
    // .notdef becomes the drawn box.
    std::string def = property(s, "DEFAULT_CHAR");
    if (!def.empty()) {
        long c = strtol(def.c_str(), nullptr, 10);
        for (const Glyph& g : s.glyphs)
            if (g.code == c) {
                fallback = &g;
                break;
            }
    }
    l->glyph.clear();
    // Id 0 is .notdef, so glyph k of the set has id k + 1 in the font. A default character is
    // there twice, as id 0 and under its own id.
    l->glyph.push_back(fallback);
    for (const Glyph& g : s.glyphs) l->glyph.push_back(&g);
    // Ids are stored as uint16_t in the map and the glyph count as 16 bits in the tables, so the
    // check comes before either is filled.
    if (l->glyph.size() > 0xFFFF) return fail(error, "more glyphs than OpenType holds");
    l->ink.assign(l->glyph.size(), Ink());
    int first_advance = -1;
    l->fixed = true;
    for (size_t i = 0; i < l->glyph.size(); i++) {
        Ink& k = l->ink[i];
        const Glyph* g = l->glyph[i];
        k.advance = g ? advance_of(s, *g) : s.width;
        // Glyph 0 has no say in whether the font is monospaced: a .notdef of another width must
        // not spoil it.
        if (i > 0) {
            if (first_advance < 0) first_advance = k.advance;
            l->fixed &= k.advance == first_advance;
        }
        ink_box(s, g, l->ascent, &k);
        // The ink box is in cell coordinates, counted from the top left; bearings are from the pen
        // on the baseline, upwards. With an ascent of 14, ink starting in row 4 has a vertical
        // bearing of 10.
        k.bearing_x = s.xoff + k.left;
        k.bearing_y = l->ascent - k.top;
    }
    l->cmap.clear();
    for (size_t i = 1; i < l->glyph.size(); i++) {
        const Glyph& g = *l->glyph[i];
        // A negative code means the glyph has none. The loop starts at 1, so .notdef gets no code
        // even when it borrows a glyph's image.
        if (g.code >= 0) l->cmap.push_back({uint32_t(g.code), uint16_t(i)});
        // A sequence of several code points has no place in a cmap and is passed over, and so is
        // the glyph's main code, which is already in the map.
        for (const std::u32string& u : g.unicode)
            if (u.size() == 1 && int32_t(u[0]) != g.code) l->cmap.push_back({uint32_t(u[0]), uint16_t(i)});
    }
    // Both cmap writers need ascending codes, and cmap_table and os2_table read the lowest and
    // highest code from the two ends.
    std::sort(l->cmap.begin(), l->cmap.end());
    font_style(s, l);
    return true;
}

// Takes cell coordinates, whichever kind of glyph it is. For the drawn .notdef it tells whether
// the point lies on the one-pixel frame of the ink box; inside and outside are blank.
bool pixel(const Layout& l, size_t i, int x, int y) {
    if (const Glyph* g = l.glyph[i]) return ink(*l.set, *g, x, y);
    const Ink& k = l.ink[i];
    x -= k.left;
    y -= k.top;
    return x >= 0 && y >= 0 && x < k.width && y < k.height &&
           (x == 0 || y == 0 || x == k.width - 1 || y == k.height - 1);
}

namespace {

// What several tables say of the glyphs' ink and advances, and the line's
// ascent and descent.
struct Summary {
    // The minima and maxima start at the far ends so that the first inked glyph sets them;
    // summary() must replace these values if no glyph has ink.
    int max_adv = 0, min_lsb = INT_MAX, min_rsb = INT_MAX, max_extent = INT_MIN;
    int ink_top = INT_MIN, ink_bottom = INT_MAX;
    long adv_sum = 0, adv_count = 0;
    int line_ascent = 0, line_descent = 0;
};

// Everything here is in pixels; the table writers multiply by units_per_pixel. Blank glyphs count
// for the advances but not for the bearings and extents.
Summary summary(const Layout& l) {
    Summary m;
    for (const Ink& i : l.ink) {
        m.max_adv = std::max(m.max_adv, i.advance);
        if (i.width > 0) {
            m.min_lsb = std::min(m.min_lsb, i.bearing_x);
            // What the advance leaves to the right of the ink: advance 8, bearing 1 and width 6
            // leave 1. It is negative where ink runs past the advance.
            m.min_rsb = std::min(m.min_rsb, i.advance - i.bearing_x - i.width);
            m.max_extent = std::max(m.max_extent, i.bearing_x + i.width);
            m.ink_top = std::max(m.ink_top, i.bearing_y);
            m.ink_bottom = std::min(m.ink_bottom, i.bearing_y - i.height);
        }
        if (i.advance > 0) m.adv_sum += i.advance, m.adv_count++;
    }
    // No glyph had ink. The starting values would overflow when scaled to units, so all become 0.
    if (m.min_lsb == INT_MAX) m.min_lsb = m.min_rsb = m.max_extent = 0, m.ink_top = m.ink_bottom = 0;
    std::string fa = property(*l.set, "FONT_ASCENT"), fd = property(*l.set, "FONT_DESCENT");
    // The set's own FONT_ASCENT and FONT_DESCENT go before the cell's split. The clamp keeps both,
    // and the descent's negative, within the signed bytes of EBLC's line metrics.
    m.line_ascent = std::clamp(fa.empty() ? l.ascent : int(strtol(fa.c_str(), nullptr, 10)), -127, 127);
    m.line_descent = std::clamp(fd.empty() ? l.descent : int(strtol(fd.c_str(), nullptr, 10)), -127, 127);
    return m;
}

// head: the font's box is the set's cell.
std::vector<uint8_t> head_table(const Layout& l) {
    const GlyphSet& s = *l.set;
    const int k = units_per_pixel;
    Out o;
    o.u32(0x00010000);
    o.u32(0x00010000);
    // Must stay 0 here: assemble sums the file with this field at zero and writes the result at
    // byte 8 of the table.
    o.u32(0);  // checkSumAdjustment, filled in by assemble
    o.u32(0x5F0F3CF5);
    o.u16(1 | 2 | 8);
    o.u16(unsigned(l.units));
    o.i64(created);
    o.i64(created);
    // The four edges of the box: left, bottom, right, top. An 8 x 16 cell at xoff 0 with descent 2
    // gives 0, -2, 8 and 14, times k. The cell can be recovered exactly from them, which
    // strike_cell and check rely on.
    o.i16(s.xoff * k);
    o.i16(-l.descent * k);
    o.i16((s.xoff + s.width) * k);
    o.i16(l.ascent * k);
    o.u16((l.bold ? 1 : 0) | (l.italic ? 2 : 0));
    o.u16(unsigned(l.ppem));
    o.i16(2);
    o.i16(1);  // loca of 32-bit offsets, where there is one
    o.i16(0);
    return o.b;
}

std::vector<uint8_t> hhea_table(const Layout& l, const Summary& m) {
    const int k = units_per_pixel;
    Out o;
    o.u32(0x00010000);
    o.i16(m.line_ascent * k);
    o.i16(-m.line_descent * k);
    o.i16(0);
    o.u16(unsigned(m.max_adv * k));
    o.i16(m.min_lsb * k);
    o.i16(m.min_rsb * k);
    o.i16(m.max_extent * k);
    o.i16(1);
    o.i16(0);
    o.i16(0);
    o.zeros(8);
    o.i16(0);
    // As many full metrics as glyphs, in step with hmtx_table, which writes one for each.
    o.u16(unsigned(l.glyph.size()));
    return o.b;
}

// hmtx: every glyph its own, so the length is exactly 4 x numGlyphs.
std::vector<uint8_t> hmtx_table(const Layout& l) {
    const int k = units_per_pixel;
    Out o;
    for (const Ink& i : l.ink) {
        o.u16(unsigned(i.advance * k));
        // A blank glyph's bearing_x holds just the cell's offset, which says nothing about ink, so
        // 0 is written.
        o.i16(i.width > 0 ? i.bearing_x * k : 0);
    }
    return o.b;
}

// cmap: (3,1) format 4, and (3,10) format 12 when a code is past the BMP.
std::vector<uint8_t> cmap_table(const Layout& l) {
    // The map is sorted, so its last code tells whether any lies past 0xFFFF.
    bool wide = !l.cmap.empty() && l.cmap.back().first > 0xFFFF;
    Out sub4, sub12;
    if (!cmap4(l.cmap, &sub4)) {
        // Codes too scattered for format 4's 64 KiB: every one in format 12.
        sub4 = Out();
        // An empty map leaves only the closing segment, so the format 4 subtable stays well formed
        // while format 12 carries all the codes.
        cmap4({}, &sub4);
        wide = true;
    }
    if (wide) cmap12(l.cmap, &sub12);
    Out o;
    unsigned subs = wide ? 2 : 1;
    o.u16(0);
    o.u16(subs);
    // Subtable offsets count from the start of cmap: 4 bytes of header and 8 a record, so the
    // first is at 12 with one subtable and at 20 with two.
    uint32_t at = 4 + 8 * subs;
    o.u16(3);
    o.u16(1);
    o.u32(at);
    if (wide) {
        o.u16(3);
        o.u16(10);
        o.u32(at + uint32_t(sub4.size()));
    }
    o.b.insert(o.b.end(), sub4.b.begin(), sub4.b.end());
    o.b.insert(o.b.end(), sub12.b.begin(), sub12.b.end());
    return o.b;
}

// OS/2 version 4.
std::vector<uint8_t> os2_table(const Layout& l, const Summary& m) {
    const int k = units_per_pixel;
    uint32_t ranges[4] = {0, 0, 0, 0}, pages[2] = {0, 0};
    unicode_ranges(l, ranges);
    code_pages(l, pages);
    uint32_t first = l.cmap.empty() ? 0 : l.cmap.front().first,
             last = l.cmap.empty() ? 0 : l.cmap.back().first;
    Out o;
    o.u16(4);
    // The mean of the advances above 0. It is multiplied by k before the division, so the fraction
    // of a pixel is kept in font units.
    o.i16(int(m.adv_count ? m.adv_sum * k / m.adv_count : 0));
    o.u16(l.bold ? 700 : 400);
    o.u16(5);
    o.u16(0);
    int em = l.units;
    // Sub- and superscripts, strikeout: the usual proportions of the em.
    o.i16(em * 65 / 100);
    o.i16(em * 60 / 100);
    o.i16(0);
    o.i16(em * 7 / 100);
    o.i16(em * 65 / 100);
    o.i16(em * 60 / 100);
    o.i16(0);
    o.i16(em * 48 / 100);
    o.i16(k);
    o.i16(m.line_ascent * k * 2 / 5);
    o.i16(0);
    // PANOSE: any family, and monospaced when every advance is one.
    uint8_t panose[10] = {0, 0, 0, 0, uint8_t(l.fixed ? 9 : 0), 0, 0, 0, 0, 0};
    for (uint8_t p : panose) o.u8(p);
    for (uint32_t r : ranges) o.u32(r);
    o.u8('G');
    o.u8('L');
    o.u8('Y');
    o.u8('D');
    o.u16((l.italic ? 1 : 0) | (l.bold ? 0x20 : 0) | (!l.bold && !l.italic ? 0x40 : 0) | 0x80);
    // The fields have 16 bits; codes past the BMP are held at 0xFFFF instead of wrapping to a
    // small number.
    o.u16(std::min<uint32_t>(first, 0xFFFF));
    o.u16(std::min<uint32_t>(last, 0xFFFF));
    o.i16(m.line_ascent * k);
    o.i16(-m.line_descent * k);
    o.i16(0);
    // The larger of line and ink, so that marks rising over the line height stay inside.
    // ink_bottom is negative below the baseline, hence the sign change: a line descent of 2 with
    // ink down to -3 gives 3. The fields are unsigned, hence the floor of 0.
    o.u16(unsigned(std::max(0, std::max(m.line_ascent, m.ink_top)) * k));
    o.u16(unsigned(std::max(0, std::max(m.line_descent, -m.ink_bottom)) * k));
    o.u32(pages[0]);
    o.u32(pages[1]);
    o.i16(0);  // sxHeight, sCapHeight: not known from pixels
    o.i16(0);
    o.u16(0);
    o.u16(32);
    o.u16(1);
    return o.b;
}

// post 2.0: the glyph names.
std::vector<uint8_t> post_table(const Layout& l) {
    const int k = units_per_pixel;
    size_t n = l.glyph.size();
    Out o, names;
    o.u32(0x00020000);
    o.u32(0);
    o.i16(-l.descent * k / 2);
    o.i16(k);
    o.u32(l.fixed ? 1 : 0);
    o.zeros(16);
    o.u16(unsigned(n));
    // Indices below 258 mean the format's standard Macintosh names; a font's own strings count
    // from 258.
    unsigned next = 258;
    for (size_t i = 0; i < n; i++) {
        const Glyph* g = l.glyph[i];
        if (i == 0 || !g || g->name.empty() || next > 0xFFFF) {
            o.u16(0);  // .notdef
            continue;
        }
        // The index goes up exactly when a string is appended, so index 258 + k is the k-th
        // string. The two must stay together, since post_names looks names up by that count.
        o.u16(next++);
        names.u8(unsigned(g->name.size()));
        names.b.insert(names.b.end(), g->name.begin(), g->name.end());
    }
    o.b.insert(o.b.end(), names.b.begin(), names.b.end());
    return o.b;
}

// EBDT: the images bit-aligned with small metrics, a blank glyph none; each
// glyph's offset from the first image into *offs, and the widest image.
std::vector<uint8_t> ebdt_table(const Layout& l, std::vector<uint32_t>* offs, int* width_max) {
    const GlyphSet& s = *l.set;
    size_t n = l.glyph.size();
    Out dt;
    dt.u32(0x00020000);
    uint32_t base = uint32_t(dt.size());
    *width_max = 0;
    for (size_t i = 0; i < n; i++) {
        const Ink& k1 = l.ink[i];
        // Offsets count from the first image, after the version word. A blank glyph writes
        // nothing, so its offset equals the next one, and image() reads that as no image.
        offs->push_back(uint32_t(dt.size()) - base);
        *width_max = std::max(*width_max, k1.width);
        if (k1.width == 0) continue;
        dt.u8(unsigned(k1.height));
        dt.u8(unsigned(k1.width));
        // Bearings are signed bytes: -1 is stored as 0xFF, and image_metrics turns it back through
        // int8_t.
        dt.u8(unsigned(k1.bearing_x) & 0xFF);
        dt.u8(unsigned(k1.bearing_y) & 0xFF);
        dt.u8(unsigned(k1.advance));
        unsigned acc = 0;
        int bits = 0;
        const Glyph* g = l.glyph[i];
        for (int y = 0; y < k1.height; y++) {
            const uint8_t* row = g ? g->bits.data() + size_t(k1.top + y) * s.stride() : nullptr;
            for (int x = k1.left; x < k1.left + k1.width; x++) {
                // Bits go in from the most significant end, and rows follow one another without
                // padding. Only the ink box is stored, so x and y run over its part of the cell.
                // The drawn .notdef has no row of bits and asks pixel() instead.
                acc = acc << 1 | (row ? row[x / 8] >> (7 - x % 8) & 1 : pixel(l, i, x, k1.top + y));
                if (++bits == 8) dt.u8(acc), acc = 0, bits = 0;
            }
        }
        // The last bits move to the top of their byte. A 7 x 9 image has 63 bits: seven full
        // bytes, then 7 bits shifted up by one.
        if (bits) dt.u8(acc << (8 - bits));
    }
    // One offset more than there are glyphs, as an image's length is the next offset less its own.
    offs->push_back(uint32_t(dt.size()) - base);
    return dt.b;
}

// EBLC: one strike, one index subtable of 32-bit offsets into EBDT.
std::vector<uint8_t> eblc_table(const Layout& l, const Summary& m, const std::vector<uint32_t>& offs,
                                int width_max) {
    size_t n = l.glyph.size();
    const uint32_t base = 4;  // EBDT's images start after its version
    Out lc;
    lc.u32(0x00020000);
    lc.u32(1);
    // BitmapSize
    size_t array_at = 8 + 48;
    // The subtable's 8-byte header and its offsets. Three glyphs have 4 offsets, so it takes 24
    // bytes, and 32 with the array entry before it.
    size_t sub_size = 8 + 4 * offs.size();
    lc.u32(uint32_t(array_at));
    lc.u32(uint32_t(8 + sub_size));
    lc.u32(1);
    lc.u32(0);
    int min_origin = INT_MAX, min_adv_sb = INT_MAX, max_before = INT_MIN, min_after = INT_MAX;
    for (const Ink& i : l.ink)
        if (i.width > 0) {
            min_origin = std::min(min_origin, i.bearing_x);
            min_adv_sb = std::min(min_adv_sb, i.advance - i.bearing_x - i.width);
            max_before = std::max(max_before, i.bearing_y);
            min_after = std::min(min_after, i.bearing_y - i.height);
        }
    // A font without any ink: zeros in place of the starting values.
    if (min_origin == INT_MAX) min_origin = min_adv_sb = max_before = min_after = 0;
    auto clamp8 = [](int v) { return unsigned(std::clamp(v, -128, 127)) & 0xFF; };
    // Twice the same 12 bytes: the line metrics for horizontal text and then those for vertical.
    for (int dir = 0; dir < 2; dir++) {
        lc.u8(clamp8(m.line_ascent));
        lc.u8(clamp8(-m.line_descent));
        lc.u8(unsigned(std::min(width_max, 255)));
        lc.u8(1);
        lc.u8(0);
        lc.u8(0);
        lc.u8(clamp8(min_origin));
        lc.u8(clamp8(min_adv_sb));
        lc.u8(clamp8(max_before));
        lc.u8(clamp8(min_after));
        lc.u8(0);
        lc.u8(0);
    }
    lc.u16(0);
    // The last glyph id. layout always puts .notdef in, so n is at least 1 and this cannot wrap.
    lc.u16(unsigned(n - 1));
    lc.u8(unsigned(l.ppem));
    lc.u8(unsigned(l.ppem));
    // The bit depth, byte 46 of the strike's record; the ppem just before it is byte 45.
    // find_strike picks a strike by these two.
    lc.u8(1);
    lc.u8(1);
    // IndexSubTableArray, then the subtable
    lc.u16(0);
    lc.u16(unsigned(n - 1));
    // Counted from the start of the subtable array, not of EBLC: the one entry takes 8 bytes and
    // the subtable follows it.
    lc.u32(8);
    // Index format 1 is 32-bit offsets; the image format 2 after it is small metrics with
    // bit-aligned rows, and must name what ebdt_table writes.
    lc.u16(1);
    lc.u16(2);
    lc.u32(base);
    for (uint32_t off : offs) lc.u32(off);
    return lc.b;
}

}  // namespace

// The tables for any font made from a set, in no particular order: assemble sorts them. The
// Summary is worked out once, so hhea, OS/2 and EBLC agree on the line.
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> common_tables(const Layout& l,
                                                                     const std::string& extra) {
    Summary m = summary(l);
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> t;
    t.push_back({tag("head"), head_table(l)});
    t.push_back({tag("hhea"), hhea_table(l, m)});
    t.push_back({tag("hmtx"), hmtx_table(l)});
    Out maxp;
    // The short form of maxp, 6 bytes: a version and the glyph count that read_strike takes from
    // byte 4.
    maxp.u32(0x00005000);
    maxp.u16(unsigned(l.glyph.size()));
    t.push_back({tag("maxp"), maxp.b});
    t.push_back({tag("cmap"), cmap_table(l)});
    t.push_back({tag("name"), name_table(l, extra)});
    t.push_back({tag("OS/2"), os2_table(l, m)});
    t.push_back({tag("post"), post_table(l)});
    std::vector<uint32_t> offs;
    int width_max;
    // EBDT is built before EBLC although it is listed after it, because the index needs the
    // offsets and the widest image this call fills in.
    std::vector<uint8_t> ebdt = ebdt_table(l, &offs, &width_max);
    t.push_back({tag("EBLC"), eblc_table(l, m, offs, width_max)});
    t.push_back({tag("EBDT"), std::move(ebdt)});
    return t;
}

// Directory first, then the tables. The directory is written from offsets worked out in advance,
// so both loops must go over the tables in the same order and pad them alike.
std::vector<uint8_t> assemble(std::vector<std::pair<uint32_t, std::vector<uint8_t>>> tables) {
    // Readers may search the directory by halves, which needs ascending tags.
    std::sort(tables.begin(), tables.end(), [](auto& a, auto& b) { return a.first < b.first; });
    unsigned count = unsigned(tables.size());
    Out o;
    o.u32(0x00010000);
    o.u16(count);
    // With 10 tables the range is 16 x 8 = 128, the selector 3 and the shift 160 - 128 = 32.
    unsigned range = 16u << log2floor(count);
    o.u16(range);
    o.u16(unsigned(log2floor(count)));
    o.u16(16 * count - range);
    size_t at = 12 + 16 * size_t(count), head_at = 0;
    for (auto& [t, d] : tables) {
        o.u32(t);
        o.u32(checksum(d.data(), d.size()));
        o.u32(uint32_t(at));
        o.u32(uint32_t(d.size()));
        if (t == tag("head")) head_at = at;
        // Rounds up to a multiple of 4, so a head of 54 bytes takes 56. The length in the
        // directory stays the true one, without padding.
        at += (d.size() + 3) & ~size_t(3);
    }
    o.b.reserve(at);
    for (auto& [t, d] : tables) {
        o.b.insert(o.b.end(), d.begin(), d.end());
        o.align4();
    }
    // Comes last, as it sums the finished file while the field is still 0; the value makes the
    // whole file add up to the constant. Offset 0 lies in the header, so a head_at of 0 means
    // there is no head table.
    if (head_at) o.put32(head_at + 8, 0xB1B0AFBA - checksum(o.b.data(), o.b.size()));
    return o.b;
}

// Drops ids outside the font and codes past Unicode, and keeps at most 64 codes a glyph, which
// bounds what a file can make us store. Add all codes first, then call sort once, then give.
void GlyphCodes::add(uint32_t glyph, uint32_t code) {
    // The count goes in the slot after the glyph's own, which lets sort turn counts into starts in
    // place.
    if (glyph + size_t(1) < start_.size() && code <= 0x10FFFF && start_[glyph + 1] < 64)
        start_[glyph + 1]++, codes_.push_back({glyph, code});
}

// Running totals turn the counts into ranges of the sorted codes. Three glyphs with 0, 2 and 1
// codes hold 0, 0, 2, 1 and end with 0, 0, 2, 3: glyph 1 owns entries 0 and 1, glyph 2 entry 2. A
// second call would add up the totals again.
void GlyphCodes::sort() {
    std::sort(codes_.begin(), codes_.end());
    for (size_t g = 1; g < start_.size(); g++) start_[g] += start_[g - 1];
}

// The lowest code becomes the glyph's main one. With several, the unicode list gets them all, the
// main one included; a glyph without codes is left untouched.
void GlyphCodes::give(size_t glyph, Glyph* g) const {
    size_t a = start_[glyph], b = start_[glyph + 1];
    if (a == b) return;
    g->code = int32_t(codes_[a].second);
    if (b - a > 1)
        for (size_t k = a; k < b; k++) g->unicode.push_back(std::u32string(1, char32_t(codes_[k].second)));
}

namespace {

// The (3,10) or (3,1)/(0,x) subtable's codes, glyph id to its code points.
void read_cmap(const uint8_t* d, size_t n, size_t glyphs, GlyphCodes* codes) {
    if (n < 4) return;
    unsigned count = be16(d + 2);
    const uint8_t* best = nullptr;
    size_t best_n = 0;
    int rank = 0;
    for (unsigned i = 0; i < count && 4 + 8 * size_t(i) + 8 <= n; i++) {
        const uint8_t* r = d + 4 + 8 * i;
        unsigned pid = be16(r), eid = be16(r + 2);
        uint32_t off = be32(r + 4);
        if (off + 4 > n) continue;
        unsigned fmt = be16(d + off);
        int mine = fmt == 12 && (pid == 0 || (pid == 3 && eid == 10)) ? 3
                   : fmt == 4 && (pid == 0 || (pid == 3 && (eid == 1 || eid == 0))) ? 2
                                                                                    : 0;
        // Format 12 ranks over format 4 as it can hold codes past the BMP. Among equals the first
        // in the file stays.
        if (mine > rank) rank = mine, best = d + off, best_n = n - off;
    }
    if (!best) return;
    // Glyph 0 means that a code has no glyph, so such a mapping is not recorded.
    auto add = [&](uint32_t c, uint32_t g) {
        if (g > 0) codes->add(g, c);
    };
    if (rank == 3) {
        if (best_n < 16) return;
        uint32_t groups = be32(best + 12);
        for (uint32_t i = 0; i < groups && 16 + 12 * size_t(i) + 12 <= best_n; i++) {
            const uint8_t* gr = best + 16 + 12 * i;
            uint32_t a = be32(gr), b = be32(gr + 4), g = be32(gr + 8);
            // A group that runs backwards, past Unicode or over more codes than there are glyphs
            // is skipped whole, which also keeps the loop below short on a damaged file.
            if (b < a || b > 0x10FFFF || b - a > glyphs) continue;
            for (uint32_t c = a; c <= b; c++) add(c, g + (c - a));
        }
        return;
    }
    if (best_n < 14) return;
    size_t len = std::min<size_t>(be16(best + 2), best_n);
    unsigned segs = be16(best + 6) / 2;
    // The four arrays and the pad must fit before any is read; the ids after them are checked one
    // at a time.
    if (16 + 8 * size_t(segs) > len) return;
    const uint8_t* ends = best + 14;
    const uint8_t* starts = ends + 2 * segs + 2;
    const uint8_t* deltas = starts + 2 * segs;
    const uint8_t* ranges = deltas + 2 * segs;
    for (unsigned s = 0; s < segs; s++) {
        unsigned a = be16(starts + 2 * s), b = be16(ends + 2 * s), delta = be16(deltas + 2 * s),
                 ro = be16(ranges + 2 * s);
        if (b < a) continue;
        // 0xFFFF is left out, as it belongs to the closing segment.
        for (unsigned c = a; c <= b && c != 0xFFFF; c++) {
            unsigned g;
            if (ro == 0) {
                g = (c + delta) & 0xFFFF;
            } else {
                // The offset counts from the place of its own word in the ranges array, the
                // reverse of what cmap4 writes.
                size_t at = size_t(ranges + 2 * s - best) + ro + 2 * size_t(c - a);
                // Later codes of this segment lie further on still, so the rest of it is given up.
                if (at + 2 > len) break;
                g = be16(best + at);
                // An id of 0 in the array is no glyph and must not have the delta added.
                if (g) g = (g + delta) & 0xFFFF;
            }
            add(c, g);
        }
    }
}

}  // namespace

namespace {

// One glyph's image in a strike: its box from the pen, its advance (-1 for
// none given), its pixels.
struct Img {
    // bx is from the pen to the left edge and by from the baseline up to the top edge. have tells
    // an unpacked image from none, whatever its size.
    int w = 0, h = 0, bx = 0, by = 0, adv = -1;
    size_t px = 0;  // where its w x h pixels start in the images' store
    bool have = false;
};

// Small and big metrics start alike: height, width, bearings, advance.
void image_metrics(const uint8_t* m, Img* g) {
    g->h = m[0];
    g->w = m[1];
    g->bx = int8_t(m[2]);
    g->by = int8_t(m[3]);
    g->adv = m[4];
}

// The images of EBDT (or bdat).
struct ImageData {
    const uint8_t* dt;
    size_t dt_n;
    // Every image's pixels, one byte a pixel. Subtables may share image
    // data: what they unpack to is bounded.
    std::vector<uint8_t> px;

    // The image of one glyph from bytes [a, b): its format and, for 5, the shared metrics.
    bool image(unsigned fmt, size_t a, size_t b, const Img* shared, Img* g) {
        // Equal offsets are the index's way to say that a glyph has no image. That is a success,
        // with have left false, and the advance is then looked for in hmtx.
        if (a > b || b > dt_n) return false;
        if (a == b) return true;  // no image
        const uint8_t* q = dt + a;
        size_t len = b - a;
        bool bitaligned;
        if (fmt == 1 || fmt == 2) {
            if (len < 5) return false;
            image_metrics(q, g);
            q += 5, len -= 5;
            bitaligned = fmt == 2;
        } else if (fmt == 6 || fmt == 7) {
            if (len < 8) return false;
            image_metrics(q, g);
            // Big metrics have 3 bytes more, for vertical text, which are skipped.
            q += 8, len -= 8;
            bitaligned = fmt == 7;
        } else if (fmt == 5 && shared) {
            *g = *shared;
            bitaligned = true;
        } else {
            return false;
        }
        // Bit-aligned rows run together and byte-aligned rows each start on a new byte: a 7 x 9
        // image needs 8 bytes in the first form and 9 in the second.
        size_t need = bitaligned ? (size_t(g->w) * g->h + 7) / 8 : size_t(g->w + 7) / 8 * g->h;
        if (len < need) return false;
        // Tested before the store grows, so a small file whose entries all point at one image
        // cannot ask for unlimited memory.
        if (px.size() + size_t(g->w) * g->h > max_set_bytes / 4) return false;
        g->px = px.size();
        px.resize(px.size() + size_t(g->w) * g->h);
        uint8_t* to = px.data() + g->px;
        for (int y = 0; y < g->h; y++)
            for (int x = 0; x < g->w; x++) {
                // The pixel's place in bits from the start of the data. A 10 pixel wide row steps
                // 10 bits when bit-aligned and 16 when byte-aligned.
                size_t bit = bitaligned ? size_t(y) * g->w + x : size_t(y) * ((g->w + 7) / 8) * 8 + x;
                to[size_t(y) * g->w + x] = q[bit / 8] >> (7 - bit % 8) & 1;
            }
        g->have = true;
        return true;
    }
};

// The monochrome strike of ppem pixels (the first, for 0), null for none.
const uint8_t* find_strike(const uint8_t* lc, size_t lc_n, int ppem) {
    uint32_t sizes = be32(lc + 4);
    for (uint32_t i = 0; i < sizes && 8 + 48 * size_t(i) + 48 <= lc_n; i++) {
        const uint8_t* b = lc + 8 + 48 * i;
        if (b[46] != 1) continue;  // mono only
        if (ppem == 0 || b[45] == ppem) return b;
    }
    return nullptr;
}

// Every image the strike's index subtables point to.
bool read_images(const uint8_t* lc, size_t lc_n, const uint8_t* strike, ImageData* data,
                 std::vector<Img>* img, std::string* error) {
    size_t glyphs = img->size();
    uint32_t array_off = be32(strike), subtables = be32(strike + 8);
    // Divides the room left instead of multiplying the count, so a huge count cannot overflow the
    // test.
    if (array_off > lc_n || subtables > (lc_n - array_off) / 8) return fail(error, "EBLC subtables past the table");
    for (uint32_t s = 0; s < subtables; s++) {
        const uint8_t* r = lc + array_off + 8 * s;
        unsigned first = be16(r), last = be16(r + 2);
        size_t sub = size_t(array_off) + be32(r + 4);
        if (last < first || last >= glyphs || sub + 8 > lc_n) return fail(error, "EBLC subtable out of range");
        unsigned ifmt = be16(lc + sub), fmt = be16(lc + sub + 2);
        size_t base = be32(lc + sub + 4);
        const uint8_t* body = lc + sub + 8;
        size_t body_n = lc_n - sub - 8;
        size_t count = last - first + 1;
        bool ok = true;
        if (ifmt == 1 || ifmt == 3) {
            // Formats 1 and 3 differ only in the width of their offsets. There is one more offset
            // than glyphs, and each image ends where the next begins.
            size_t w = ifmt == 1 ? 4 : 2;
            if ((count + 1) * w > body_n) return fail(error, "EBLC offsets cut short");
            for (size_t i = 0; i < count && ok; i++) {
                size_t a = w == 4 ? be32(body + 4 * i) : be16(body + 2 * i);
                size_t b = w == 4 ? be32(body + 4 * i + 4) : be16(body + 2 * i + 2);
                ok = data->image(fmt, base + a, base + b, nullptr, &(*img)[first + i]);
            }
        } else if (ifmt == 2 || ifmt == 5) {
            if (body_n < 12) return fail(error, "EBLC subtable cut short");
            // Formats 2 and 5 have images of one size with one set of metrics, so an image's place
            // is its position times that size. Format 2 covers the whole id range in order, while
            // format 5 lists its ids.
            uint32_t size_each = be32(body);
            Img shared;
            image_metrics(body + 4, &shared);
            std::vector<unsigned> ids;
            if (ifmt == 2) {
                for (size_t i = 0; i < count; i++) ids.push_back(unsigned(first + i));
            } else {
                uint32_t m = be32(body + 12);
                if (16 + 2 * size_t(m) > body_n) return fail(error, "EBLC subtable cut short");
                for (uint32_t i = 0; i < m; i++) ids.push_back(be16(body + 16 + 2 * i));
            }
            for (size_t i = 0; i < ids.size() && ok; i++) {
                if (ids[i] >= glyphs) return fail(error, "EBLC glyph id out of range");
                // The metrics come from the index, not from the data, and that is image format 5,
                // whatever the subtable says.
                ok = data->image(5, base + i * size_each, base + (i + 1) * size_each, &shared,
                                 &(*img)[ids[i]]);
            }
        } else if (ifmt == 4) {
            if (body_n < 4) return fail(error, "EBLC subtable cut short");
            uint32_t m = be32(body);
            if (4 + 4 * (size_t(m) + 1) > body_n) return fail(error, "EBLC subtable cut short");
            // Pairs of glyph id and 16-bit offset, with one pair more at the end. Byte e + 6 is
            // the next pair's offset, where this image ends.
            for (uint32_t i = 0; i < m && ok; i++) {
                const uint8_t* e = body + 4 + 4 * i;
                unsigned id = be16(e);
                if (id >= glyphs) return fail(error, "EBLC glyph id out of range");
                ok = data->image(fmt, base + be16(e + 2), base + be16(e + 6), nullptr, &(*img)[id]);
            }
        } else {
            return fail(error, "EBLC index format " + std::to_string(ifmt) + " is not known");
        }
        if (!ok) return fail(error, "EBDT image past the table or of an unknown format");
    }
    return true;
}

// Advances of glyphs without an image: hmtx, scaled.
void hmtx_advances(const Tables& t, unsigned units, int size, std::vector<Img>* img) {
    const uint8_t *hhea, *hmtx;
    size_t hhea_n, hmtx_n;
    if (!(t.find(tag("hhea"), &hhea, &hhea_n) && hhea_n >= 36 && t.find(tag("hmtx"), &hmtx, &hmtx_n) &&
          units))
        return;
    size_t metrics = be16(hhea + 34);
    for (size_t g = 0; g < img->size(); g++)
        if ((*img)[g].adv < 0 && metrics > 0) {
            // Glyphs past the last full metric share its advance.
            size_t at = 4 * std::min(g, metrics - 1);
            // Half the units are added to round to the nearest pixel: 600 of 1000 units at 16
            // pixels is 9.6 and gives 10.
            if (at + 2 <= hmtx_n) (*img)[g].adv = int((be16(hmtx + at) * size + units / 2) / units);
        }
}

// The glyphs' names: post 2.0's own, "" for the rest.
std::vector<std::string> post_names(const Tables& t, size_t glyphs) {
    std::vector<std::string> names(glyphs);
    const uint8_t* p;
    size_t p_n;
    if (!(t.find(tag("post"), &p, &p_n) && p_n >= 34 && be32(p) == 0x00020000)) return names;
    size_t m = std::min<size_t>(be16(p + 32), glyphs);
    std::vector<std::string> extra;
    // The strings start after the declared index array, so the file's own count is used here even
    // if it is above the number of glyphs. A string cut short ends the list, and the names before
    // it are kept.
    for (size_t at = 34 + 2 * size_t(be16(p + 32)); at < p_n;) {
        size_t len = p[at];
        if (at + 1 + len > p_n) break;
        extra.emplace_back(reinterpret_cast<const char*>(p + at + 1), len);
        at += 1 + len;
    }
    for (size_t g = 0; g < m && 34 + 2 * g + 2 <= p_n; g++) {
        unsigned k = be16(p + 34 + 2 * g);
        // Indices below 258 are the standard names, which are not looked up; those glyphs keep an
        // empty name.
        if (k >= 258 && k - 258 < extra.size()) names[g] = extra[k - 258];
    }
    return names;
}

// The font's family, style and copyright from its name table.
void font_names(const Tables& t, std::string* family, std::string* style, std::string* copyright) {
    const uint8_t* p;
    size_t p_n;
    if (!(t.find(tag("name"), &p, &p_n) && p_n >= 6)) return;
    unsigned count = be16(p + 2), strings = be16(p + 4);
    for (unsigned i = 0; i < count && 6 + 12 * size_t(i) + 12 <= p_n; i++) {
        const uint8_t* r = p + 6 + 12 * i;
        unsigned pid = be16(r), id = be16(r + 6), len = be16(r + 8), off = be16(r + 10);
        // Only these two platforms are read, as their names are in UTF-16, which from_utf16be
        // expects.
        if (pid != 3 && pid != 0) continue;
        if (size_t(strings) + off + len > p_n) continue;
        std::string v = from_utf16be(p + strings + off, len);
        // The first non-empty name of each kind wins, so later translations do not replace it.
        if (id == 0 && copyright->empty()) *copyright = v;
        if (id == 1 && family->empty()) *family = v;
        if (id == 2 && style->empty()) *style = v;
    }
}

// The cell: head's box at this size, grown to every image from the first
// glyph kept.
bool strike_cell(const uint8_t* head, unsigned units, int size, const std::vector<Img>& img, size_t first,
                 GlyphSet* s, std::string* error) {
    // Up is positive here. Without units the box starts as the pen's point alone and the images
    // make up the cell.
    int left = 0, right = 0, top = 0, bottom = 0;
    if (units) {
        // Rounded outwards, down for left and bottom and up for right and top, so no part of the
        // box is lost: a right edge of 500 in 1024 units at 16 pixels is 7.8 and becomes 8.
        auto scale_down = [&](int v) { return int(std::floor(double(v) * size / units)); };
        auto scale_up = [&](int v) { return int(std::ceil(double(v) * size / units)); };
        left = scale_down(bes16(head + 36));
        bottom = scale_down(bes16(head + 38));
        right = scale_up(bes16(head + 40));
        top = scale_up(bes16(head + 42));
    }
    for (size_t g = first; g < img.size(); g++)
        if (img[g].have && img[g].w > 0 && img[g].h > 0) {
            left = std::min(left, img[g].bx);
            right = std::max(right, img[g].bx + img[g].w);
            top = std::max(top, img[g].by);
            bottom = std::min(bottom, img[g].by - img[g].h);
        }
    // A font with neither box nor images still gets a cell of one pixel.
    if (right <= left) right = left + 1;
    if (top <= bottom) top = bottom + 1;
    if (right - left > max_side || top - bottom > max_side) return fail(error, "OpenType strike too large");
    s->width = right - left;
    s->height = top - bottom;
    s->xoff = left;
    s->descent = -bottom;
    return true;
}

}  // namespace

// Reads one strike into a set; ppem 0 takes the first monochrome one. out is assigned only at the
// end, so it is unchanged on failure. The order matters: images before hmtx_advances, which fills
// the gaps they leave, and codes sorted before they are given out.
bool read_strike(const uint8_t* d, size_t n, int ppem, GlyphSet* out, std::string* error) {
    Tables t;
    if (!parse(d, n, &t, error)) return false;
    const uint8_t *head, *maxp, *lc, *dt, *p;
    size_t head_n, maxp_n, lc_n, dt_n, p_n;
    if (!t.find(tag("head"), &head, &head_n) || head_n < 54) return fail(error, "OpenType file without head");
    if (!t.find(tag("maxp"), &maxp, &maxp_n) || maxp_n < 6) return fail(error, "OpenType file without maxp");
    bool eb = t.find(tag("EBLC"), &lc, &lc_n) && t.find(tag("EBDT"), &dt, &dt_n);
    // The same pair of tables under its Apple names.
    if (!eb) eb = t.find(tag("bloc"), &lc, &lc_n) && t.find(tag("bdat"), &dt, &dt_n);
    if (!eb) return fail(error, "OpenType file without bitmaps (its outlines need FreeType)");
    size_t glyphs = be16(maxp + 4);
    if (glyphs == 0) return fail(error, "OpenType file without glyphs");
    unsigned units = be16(head + 18);
    if (lc_n < 8) return fail(error, "EBLC table cut short");
    const uint8_t* strike = find_strike(lc, lc_n, ppem);
    if (!strike)
        return fail(error, ppem ? "no monochrome bitmap strike of that size" : "no monochrome bitmap strike");
    // The strike's own size, since ppem may have been 0; names and advances are scaled by this.
    int size = strike[45];
    if (size == 0) return fail(error, "EBLC strike of 0 pixels");
    std::vector<Img> img(glyphs);
    ImageData data{dt, dt_n, {}};
    if (!read_images(lc, lc_n, strike, &data, &img, error)) return false;
    hmtx_advances(t, units, size, &img);
    GlyphCodes codes(glyphs);
    if (t.find(tag("cmap"), &p, &p_n)) read_cmap(p, p_n, glyphs, &codes);
    codes.sort();

    GlyphSet s;
    size_t first_glyph = codes.has(0) ? 0 : 1;
    if (!strike_cell(head, units, size, img, first_glyph, &s, error)) return false;
    // Checked before blank_glyphs makes room for every glyph, as the cell's size and the glyph
    // count both come from the file.
    if (size_t(glyphs - first_glyph) > most_glyphs(s.glyph_bytes())) return too_large(error, "OpenType font");
    // top is the number of rows above the baseline. With 14 of them, an image whose by is 10
    // starts in row 4.
    int left = s.xoff, top = s.height - s.descent;

    std::vector<std::string> names = post_names(t, glyphs);
    blank_glyphs(&s, glyphs - first_glyph);
    for (size_t g = first_glyph; g < glyphs; g++) {
        Glyph& gl = s.glyphs[g - first_glyph];
        const Img& im = img[g];
        if (im.have)
            for (int y = 0; y < im.h; y++)
                for (int x = 0; x < im.w; x++)
                    if (data.px[im.px + size_t(y) * im.w + x]) set_ink(s, gl, im.bx - left + x, top - im.by + y);
        codes.give(g, &gl);
        gl.advance = std::max(0, im.adv);
        gl.name = std::move(names[g]);
    }
    if (s.glyphs.empty()) return fail(error, "OpenType file without glyphs");
    // The codes came from a Unicode cmap; without any the set does not claim an encoding.
    if (codes.any()) s.registry = "ISO10646", s.encoding = "1";
    std::string family, style, copyright;
    font_names(t, &family, &style, &copyright);
    name_properties(&s, size, family, style.find("Bold") != std::string::npos,
                    style.find("Italic") != std::string::npos, copyright);
    *out = std::move(s);
    return true;
}

// Finds the first difference and names it in the error. Cell and glyph count are compared first,
// as pixels on different cells cannot be compared by their bytes. Glyph names are not compared.
bool same_set(const GlyphSet& a, const GlyphSet& b, const char* how, std::string* error) {
    auto at = [](const GlyphSet& s) {
        return std::to_string(s.width) + "x" + std::to_string(s.height) + " at " + std::to_string(s.xoff) + "," +
               std::to_string(-s.descent);
    };
    if (a.width != b.width || a.height != b.height || a.xoff != b.xoff || a.descent != b.descent)
        return fail(error, std::string("the file reads back through ") + how + " on a cell of " + at(b) +
                               ", not " + at(a));
    if (a.glyphs.size() != b.glyphs.size())
        return fail(error, std::string("the file reads back through ") + how + " with " +
                               std::to_string(b.glyphs.size()) + " glyphs, not " + std::to_string(a.glyphs.size()));
    for (size_t k = 0; k < a.glyphs.size(); k++) {
        const Glyph &x = a.glyphs[k], &y = b.glyphs[k];
        // Compares the advances as advance_of gives them, not the stored fields.
        int ax = advance_of(a, x), ay = advance_of(b, y);
        const char* what = x.bits != y.bits ? "pixels" : ax != ay ? "advance" : x.code != y.code ? "code"
                           : x.unicode != y.unicode ? "codes" : nullptr;
        // Counts from 1, which is also the glyph's id in a font laid out by layout, where .notdef
        // is 0.
        if (what)
            return fail(error, "glyph " + std::to_string(k + 1) + " reads back through " + how + " with other " +
                                   what + " than were written");
    }
    return true;
}

// Without FreeType the strike is read back and compared in full. With it, a font that has outlines
// and ink is compared as its outlines render, and any other has only head's box checked here.
bool check(const GlyphSet& meant, bool outlines, const std::vector<uint8_t>& file, std::string* error) {
    int ppem = pixel_size(meant);
    GlyphSet back;
    std::string why;
    if (!freetype_available()) {
        if (!read_strike(file.data(), file.size(), ppem, &back, &why))
            return fail(error, "the written file does not read back: " + why);
        return same_set(meant, back, readback_by(), error);
    }
    // FreeType takes a font whose glyphs but .notdef have no outline for
    // a bitmap font: there is nothing to draw then.
    bool inked = false;
    for (size_t i = 0; i < meant.glyphs.size() && !inked; i++)
        for (uint8_t b : meant.glyphs[i].bits) inked |= b != 0;
    if (!outlines || !inked) {
        // The strike's pixels come back through FreeType in the read-back
        // that follows every write, placed on the cell of head's box: that
        // box is the set's cell, on its baseline.
        Tables t;
        const uint8_t* head;
        size_t head_n;
        if (!parse(file.data(), file.size(), &t, error) || !t.find(tag("head"), &head, &head_n) || head_n < 54)
            return fail(error, "the written file has no head");
        // Font units to a pixel. pixel_size never gives 0, and layout made the em a whole multiple
        // of it, so for our own files the division is exact.
        int k = be16(head + 18) / ppem;
        if (k <= 0 || bes16(head + 36) != meant.xoff * k || bes16(head + 38) != -meant.descent * k ||
            bes16(head + 40) != (meant.xoff + meant.width) * k || bes16(head + 42) != (meant.height - meant.descent) * k)
            return fail(error, "the written file's box is not the set's cell on its baseline");
        return true;
    }
    if (!freetype_read(file.data(), file.size(), ppem, true, &back, &why))
        return fail(error, "the written file's outlines do not render through FreeType: " + why);
    return same_set(meant, back, "FreeType's outlines", error);
}

}  // namespace sfnt

const char* readback_by() { return sfnt::freetype_available() ? "FreeType" : "our own reader (no FreeType here)"; }

// With FreeType present it reads the file; the fallback knows bitmap strikes only and refuses a
// file that has just outlines.
bool read_opentype(const uint8_t* d, size_t n, const ReadOptions& o, GlyphSet* out, std::string* error) {
    if (sfnt::freetype_available()) return sfnt::freetype_read(d, n, o.pixels, false, out, error);
    return sfnt::read_strike(d, n, o.pixels, out, error);
}

// True when a file's outlines have to be drawn for the answer: it has outlines, FreeType is there,
// and no monochrome strike fits the size asked for. A file that cannot be parsed gives false.
bool needs_size(const uint8_t* d, size_t n, const ReadOptions& o) {
    // FreeType is loaded only for a file with outlines: any other font's
    // conversion goes without it.
    std::vector<uint8_t> ttf;
    if (n >= 4 && memcmp(d, "wOF2", 4) == 0) {
        if (!sfnt::from_woff2(d, n, &ttf, nullptr)) return false;
        // d now points into ttf, which is declared outside this block so that the bytes live until
        // the function returns.
        d = ttf.data();
        n = ttf.size();
    }
    // A collection: FreeType knows.
    if (n >= 12 && memcmp(d, "ttcf", 4) == 0) return o.pixels == 0 && sfnt::freetype_available();
    sfnt::Tables t;
    if (!sfnt::parse(d, n, &t, nullptr) || !sfnt::has_outlines(t)) return false;
    if (!sfnt::freetype_available()) return false;  // no outlines to draw: the strike or nothing
    const uint8_t* lc;
    size_t lc_n;
    if (!t.find(sfnt::tag("EBLC"), &lc, &lc_n) || lc_n < 8) return true;
    uint32_t sizes = sfnt::be32(lc + 4);
    // The same walk as find_strike: byte 46 is the depth, byte 45 the size, and a requested size
    // of 0 accepts any monochrome strike.
    for (uint32_t i = 0; i < sizes && 8 + 48 * size_t(i) + 48 <= lc_n; i++)
        if (lc[8 + 48 * i + 46] == 1 && (o.pixels == 0 || lc[8 + 48 * i + 45] == o.pixels)) return false;
    return true;
}

}  // namespace formats
