// The pixel-outline TrueType font (.ttf): each glyph's ink traced along the
// pixel edges into closed contours, so that a rasteriser at the native size
// (or any multiple) fills exactly the pixels; the bitmap strike goes beside.
#include <algorithm>
#include <climits>
#include <span>

#include "sfnt.h"

namespace formats {
namespace sfnt {

// The ink of a w x h image as closed contours of pixel corners (cell
// columns and rows, y down): outer ones clockwise as a font sees them (ink
// on the right), holes the other way; where two inked pixels touch only at
// a corner, the path turns right, so contours touch there but never cross.
// Only the corners stay: collinear points are merged.
void trace(int w, int h, const std::function<bool(int, int)>& on, Contours* cs) {
    auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && on(x, y); };
    int vw = w + 1;
    // Per vertex, its outgoing edges as directions: 0 right, 1 down, 2 left, 3 up.
    std::vector<uint8_t>& out = cs->edges;
    out.assign(size_t(vw) * (h + 1), 0);
    cs->count = 0;
    auto add = [&](int x, int y, int dir) { out[size_t(y) * vw + x] |= uint8_t(1 << dir); };
    size_t edges = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            if (!at(x, y)) continue;
            if (!at(x - 1, y)) add(x, y + 1, 3), edges++;
            if (!at(x, y - 1)) add(x, y, 0), edges++;
            if (!at(x + 1, y)) add(x + 1, y, 1), edges++;
            if (!at(x, y + 1)) add(x + 1, y + 1, 2), edges++;
        }
    static const int dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
    for (int sy = 0; sy <= h && edges; sy++)
        for (int sx = 0; sx <= w && edges; sx++) {
            while (out[size_t(sy) * vw + sx]) {
                int dir = 0;
                while (!(out[size_t(sy) * vw + sx] >> dir & 1)) dir++;
                if (cs->count == cs->each.size()) cs->each.emplace_back();
                std::vector<Point>& c = cs->each[cs->count++];
                c.clear();
                int x = sx, y = sy, prev = -1;
                do {
                    uint8_t& o = out[size_t(y) * vw + x];
                    int d = dir;
                    if (prev >= 0) {
                        // Right turn first, then straight on, then left.
                        int right = (prev + 1) % 4, left = (prev + 3) % 4;
                        d = o >> right & 1 ? right : o >> prev & 1 ? prev : left;
                    }
                    if (!(o >> d & 1)) break;
                    if (d != prev) c.push_back({x, y});
                    o &= uint8_t(~(1 << d));
                    edges--;
                    x += dx[d];
                    y += dy[d];
                    prev = d;
                } while (x != sx || y != sy);
                // The start is a corner unless the path came back straight into it.
                if (c.size() > 1 && ((c[0].x == c.back().x && c[0].x == c[1].x) ||
                                     (c[0].y == c.back().y && c[0].y == c[1].y)))
                    c.erase(c.begin());
            }
        }
}

std::vector<std::vector<Point>> trace(int w, int h, const std::function<bool(int, int)>& on) {
    Contours cs;
    trace(w, h, on, &cs);
    cs.each.resize(cs.count);
    return std::move(cs.each);
}

namespace {

// What encoding a glyph needs besides its contours, kept from glyph to glyph.
struct Encoding {
    std::vector<uint8_t> flags;
    Out xs, ys;
};

void encode_glyph(std::span<const std::vector<Point>> cs, Encoding* e, Out* o, int* points) {
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    *points = 0;
    for (auto& c : cs)
        for (const Point& p : c) {
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
            ++*points;
        }
    o->i16(int(cs.size()));
    o->i16(x0);
    o->i16(y0);
    o->i16(x1);
    o->i16(y1);
    int end = -1;
    for (auto& c : cs) o->u16(unsigned(end += int(c.size())));
    o->u16(0);
    std::vector<uint8_t>& flags = e->flags;
    Out &xs = e->xs, &ys = e->ys;
    flags.clear(), xs.b.clear(), ys.b.clear();
    // A coordinate's step from the last: none (the same flag), a byte with
    // its sign in the same flag, or a whole int16.
    auto step = [](int d, uint8_t byte_flag, uint8_t same_flag, Out* to) -> uint8_t {
        if (d == 0) return same_flag;
        if (d >= -255 && d <= 255) {
            to->u8(unsigned(std::abs(d)));
            return uint8_t(byte_flag | (d > 0 ? same_flag : 0));
        }
        to->i16(d);
        return 0;
    };
    int px = 0, py = 0;
    for (auto& c : cs)
        for (const Point& p : c) {
            uint8_t f = uint8_t(1 | step(p.x - px, 0x02, 0x10, &xs) | step(p.y - py, 0x04, 0x20, &ys));
            px = p.x;
            py = p.y;
            flags.push_back(f);
        }
    for (size_t i = 0; i < flags.size();) {
        size_t j = i + 1;
        while (j < flags.size() && flags[j] == flags[i] && j - i < 256) j++;
        if (j - i > 2) {
            o->u8(flags[i] | 0x08);
            o->u8(unsigned(j - i - 1));
        } else {
            for (size_t k = i; k < j; k++) o->u8(flags[k]);
        }
        i = j;
    }
    o->b.insert(o->b.end(), xs.b.begin(), xs.b.end());
    o->b.insert(o->b.end(), ys.b.begin(), ys.b.end());
    o->align4();
}

}  // namespace

bool write_ttf(const GlyphSet& s, std::vector<uint8_t>* out, std::string* error) {
    Layout l;
    if (!layout(s, &l, error)) return false;
    const int k = units_per_pixel;
    std::string sizes = std::to_string(l.ppem) + ", " + std::to_string(2 * l.ppem) + ", " +
                        std::to_string(3 * l.ppem) + " and " + std::to_string(4 * l.ppem);
    auto tables = common_tables(
        l, "Outlines of a " + std::to_string(l.ppem) + "-pixel bitmap font: crisp at " + sizes +
               " pixels, any multiple of " + std::to_string(l.ppem));
    Out glyf, loca;
    Contours contours;
    Encoding encoding;
    int max_points = 0, max_contours = 0;
    for (size_t i = 0; i < l.glyph.size(); i++) {
        loca.u32(uint32_t(glyf.size()));
        const Ink& in = l.ink[i];
        if (in.width == 0) continue;
        trace(in.width, in.height, [&](int x, int y) { return pixel(l, i, in.left + x, in.top + y); }, &contours);
        std::span<std::vector<Point>> cs(contours.each.data(), contours.count);
        // Cell corners to font units, y up.
        for (auto& c : cs)
            for (Point& p : c) {
                p.x = (in.bearing_x + p.x) * k;
                p.y = (in.bearing_y - p.y) * k;
            }
        int points;
        encode_glyph(cs, &encoding, &glyf, &points);
        max_points = std::max(max_points, points);
        max_contours = std::max(max_contours, int(cs.size()));
    }
    loca.u32(uint32_t(glyf.size()));
    for (auto& [t, d] : tables)
        if (t == tag("maxp")) {
            Out o;
            o.u32(0x00010000);
            o.u16(unsigned(l.glyph.size()));
            o.u16(unsigned(std::min(max_points, 0xFFFF)));
            o.u16(unsigned(std::min(max_contours, 0xFFFF)));
            o.u16(0);
            o.u16(0);
            o.u16(2);
            o.zeros(8);
            o.u16(8);  // the stack prep needs
            o.zeros(6);
            d = o.b;
        }
    tables.push_back({tag("glyf"), glyf.b});
    tables.push_back({tag("loca"), loca.b});
    Out gasp;
    gasp.u16(1);
    gasp.u16(1);
    gasp.u16(0xFFFF);
    gasp.u16(0x0001 | 0x0004);  // grid-fitted, not smoothed: the pixels stay sharp
    tables.push_back({tag("gasp"), gasp.b});
    // A font with no instructions at all is auto-hinted by FreeType, which
    // moves pixel edges; a prep of its own (dropout control at every size,
    // for the sizes between the multiples) keeps the outlines as they are.
    tables.push_back({tag("prep"), {0xB8, 0x01, 0xFF, 0x85, 0xB0, 0x04, 0x8D}});
    *out = assemble(std::move(tables));
    return true;
}

}  // namespace sfnt
}  // namespace formats
