// The converter: input format from the content, output from OUT's name
// (or --to). Nothing is lost silently: what the target cannot hold is
// reported first, and the file written is read back before it replaces OUT.
#include "convert.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <thread>

#include "formats.h"
#include "johab.h"
#include "hanout.h"
#include "jamofit.h"
#include "libfonts.h"
#include "machine.h"
#include "number.h"

namespace front {

namespace {

const char* const usage =
    "usage: glyphed convert [--to FORMAT] [--size WxH | --size N] [--columns N] [--first CODE]\n"
    "                       [--range FIRST-LAST] [--chars FILE] IN OUT\n"
    "Converts a bitmap font without a window. IN's format is found from its content; OUT's from\n"
    "its name unless --to says it. Anything OUT cannot hold is reported before it is written.\n"
    "\n"
    "formats (--to word, names):\n"
    "  glyphset  the editor's glyph-set file (any name; glyphs up to 300x300, no codes)\n"
    "  bdf       X11 BDF 2.1 (.bdf); reads 2.1 and 2.2\n"
    "  (pcf)     X11 PCF (.pcf, .pcf.gz) is read, not written: write bdf, and bdftopcf\n"
    "  psf2      Linux console PSF2 with a Unicode table (.psf, .psf.gz); psf is the same\n"
    "  psf1      Linux console PSF1: 8 wide, 256 or 512 glyphs, UCS-2 table\n"
    "  hex       GNU Unifont .hex: 16 rows, 8 to 32 wide (.hex)\n"
    "  png       a PNG sheet of glyphs on a grid (.png); ours carry their layout\n"
    "  fnt       the library's font files HANKOP.FNT, HGRKOP.FNT, KSSKOP.FNT, ENGKOP.FNT,\n"
    "            EGRKOP.FNT (known by name and size)\n"
    "  otb       OpenType bitmap font (.otb): one strike at the font's pixel size, for\n"
    "            desktops that draw with Pango and HarfBuzz\n"
    "  ttf       TrueType outlines traced along the pixels, with the strike beside (.ttf):\n"
    "            crisp at the pixel size and its multiples\n"
    "  woff2     the TTF packed for web pages (.woff2)\n"
    "            Any OpenType font is read: its strike, or its outlines drawn at --size N.\n"
    "  hankop    the library's Hangul font, its 382 jamo pieces fitted to a font of whole\n"
    "            16x16 syllables (Unicode, KS X 1001 or .hex); also for OUT named HANKOP.FNT\n"
    "            when IN has syllables. Prints how closely the pieces compose them.\n"
    "Any name ending in .gz is read and written through gzip.\n"
    "\n"
    "options:\n"
    "  --to FORMAT    the output format, whatever OUT is called\n"
    "  --size WxH     the glyph size of a PNG sheet that is not ours\n"
    "  --size N       the pixel size an OpenType font is read at: its strike of N pixels,\n"
    "                 else its outlines drawn hinted in black and white\n"
    "  --columns N    a sheet's columns (default 16, at most 65536)\n"
    "  --first CODE   the first glyph's code: of a sheet read or written, or of a set\n"
    "                 without codes going to BDF, .hex, OpenType or C, which are numbered\n"
    "                 from 0 without it (decimal, 0x1F or U+1F; codes end at 2147483647)\n"
    "  --range A-B    keep only the glyphs whose code is from A to B (codes as for --first;\n"
    "                 Unicode where the font's charset has it)\n"
    "  --chars FILE   keep only the glyphs of the characters in FILE (UTF-8 text)\n"
    "  --exact        hankop: as many syllables exact as the layout allows, then the fewest\n"
    "                 differing pixels (a few seconds), with a bound: a number of exact\n"
    "                 syllables that no fit can pass\n"
    "\n"
    "limits: a font of at most 1114112 glyphs and 512 MiB (each glyph's pixels and 128\n"
    "bytes besides), glyphs of at most 1024x1024; a .gz file unpacking to at most\n"
    "256 MiB; a PNG sheet of at most 65536 pixels a side and 67108864 in all. Larger\n"
    "files are refused. A conversion takes at most about 4 times the font's size in\n"
    "memory (2.1 GB at the limit) and writes at most about 2.1 times it (BDF; the\n"
    "other formats less); a BDF, .hex or glyph-set file to BDF takes the set and a\n"
    "few buffers of 64 KiB.\n";

// A decimal, or hex after 0x or U+.
bool number(const std::string& s, long* out) {
    bool hex = s.size() > 2 && (s[0] == '0' || s[0] == 'U' || s[0] == 'u') &&
               (s[1] == 'x' || s[1] == 'X' || s[1] == '+') && (s[0] == '0') == (s[1] != '+');
    if (!hex) return number::parse(s, out) && *out >= 0;
    auto r = std::from_chars(s.data() + 2, s.data() + s.size(), *out, 16);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && *out >= 0;
}

// A plain file opened for reading, its size in *size; -1 with *error.
int open_plain(const std::string& path, size_t* size, std::string* error) {
    // A FIFO or a device would block or never end: only plain files.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return *error = strerror(errno), -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !pc::is_plain_file(fd)) {
        close(fd);
        return *error = "not a plain file", -1;
    }
    *size = size_t(st.st_size);
    return fd;
}

// Up to n bytes at p: the count, 0 at the end, -1 with *error.
ssize_t read_some(int fd, uint8_t* p, size_t n, std::string* error) {
    for (;;) {
        ssize_t k = read(fd, p, n);
        if (k >= 0 || errno != EINTR) {
            if (k < 0) *error = strerror(errno);
            return k;
        }
    }
}

bool read_file(const std::string& path, std::vector<uint8_t>* out, std::string* error) {
    size_t size;
    int fd = open_plain(path, &size, error);
    if (fd < 0) return false;
    // Straight into one buffer the file's size (more if it grows meanwhile).
    out->resize(size);
    size_t at = 0;
    for (;;) {
        if (at == out->size()) out->resize(at + (size_t(1) << 16));
        ssize_t n = read_some(fd, out->data() + at, out->size() - at, error);
        if (n < 0) {
            close(fd);
            return false;
        }
        if (n == 0) break;
        at += size_t(n);
    }
    out->resize(at);
    close(fd);
    return true;
}

// IN into the set a chunk at a time where its kind allows: a glyph-set
// file record by record straight into the set, a BDF or .hex as its lines
// come, so that a conversion keeps the set and a chunk. Any other file, or
// a glyph-set file that turns out none, is to be read whole (*whole).
bool read_pieces(const std::string& path, formats::GlyphSet* set, bool* whole, std::string* why) {
    size_t size;
    int fd = open_plain(path, &size, why);
    if (fd < 0) return false;
    std::vector<uint8_t> chunk(size_t(1) << 16);
    formats::GlyphsetRecords records;
    formats::PieceReader lines;
    enum { none, glyphset, text } kind = none;
    bool ok = true;
    for (bool first = true;; first = false) {
        ssize_t n = read_some(fd, chunk.data(), chunk.size(), why);
        if (n < 0) {
            ok = false;
            break;
        }
        if (first && records.begin(chunk.data(), size_t(n), size))
            kind = glyphset;
        else if (first && lines.begin(chunk.data(), size_t(n), size))
            kind = text;
        if (n == 0 || kind == none) break;
        // A record that is none: the file is read by content, which says why.
        if (kind == glyphset && !records.add(chunk.data(), size_t(n))) {
            kind = none;
            break;
        }
        if (kind == text && !lines.add(chunk.data(), size_t(n), why)) {
            ok = false;
            break;
        }
    }
    close(fd);
    if (ok && kind == glyphset && !records.finish(set, why)) kind = none;
    if (ok && kind == text) ok = lines.finish(set, why);
    *whole = kind == none;
    return ok;
}

// An outline font drawn at 16 pixels has a cell a little larger than its
// syllables: the 16 x 16 window that holds every syllable's ink (between
// the origin and the advance where it can) becomes the cell.
void syllable_cell(formats::GlyphSet* s) {
    if ((s->width == 16 && s->height == 16) || !s->unicode_codes()) return;
    int x0 = s->width, x1 = -1, y0 = s->height, y1 = -1;
    for (const formats::Glyph& g : s->glyphs) {
        if (g.code < 0xAC00 || g.code > 0xD7A3) continue;
        for (int y = 0; y < s->height; y++)
            for (int x = 0; x < s->width; x++)
                if (formats::ink(*s, g, x, y)) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
    }
    if (x1 < 0 || x1 - x0 >= 16 || y1 - y0 >= 16) return;
    int left = std::clamp(-s->xoff, x1 - 15, x0);
    int top = y0 - (16 - (y1 - y0 + 1)) / 2;
    formats::GlyphSet cell;
    cell.width = cell.height = 16;
    for (formats::Glyph& g : s->glyphs) {
        formats::Glyph c = formats::blank(cell);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++)
                if (left + x < s->width && top + y >= 0 && top + y < s->height &&
                    formats::ink(*s, g, left + x, top + y))
                    formats::set_ink(cell, c, x, y);
        g.bits = std::move(c.bits);
    }
    s->width = s->height = 16;
}

// What --range and --chars keep.
struct Subset {
    bool range = false;
    int32_t first = 0, last = 0;
    std::string chars_file;
    std::vector<int32_t> chars;  // sorted
};

std::vector<int32_t> chars_of(const std::vector<uint8_t>& text) {
    std::vector<int32_t> cps;
    const char* p = reinterpret_cast<const char*>(text.data());
    size_t pos = 0;
    while (pos < text.size()) {
        uint32_t cp = johab::utf8_next(p, text.size(), &pos);
        if (cp != '\n' && cp != '\r') cps.push_back(int32_t(cp));
    }
    std::sort(cps.begin(), cps.end());
    cps.erase(std::unique(cps.begin(), cps.end()), cps.end());
    return cps;
}

// Keeps the glyphs asked for, by code in Unicode where the charset maps;
// false when none is left.
bool subset(const Subset& k, formats::GlyphSet* set) {
    std::vector<int32_t> u;
    bool mapped = !set->unicode_codes() && !set->registry.empty() && formats::unicode_codes(*set, &u);
    std::vector<formats::Glyph> kept;
    for (size_t i = 0; i < set->glyphs.size(); i++) {
        int32_t c = mapped ? u[i] : set->glyphs[i].code;
        bool in = c >= 0 && (!k.range || (c >= k.first && c <= k.last)) &&
                  (k.chars_file.empty() || std::binary_search(k.chars.begin(), k.chars.end(), c));
        if (in) kept.push_back(std::move(set->glyphs[i]));
    }
    set->glyphs = std::move(kept);
    return !set->glyphs.empty();
}

}  // namespace

// Why pc::create_file refused a path.
std::string open_error() {
    switch (dos_error()) {
    case DOSERR_NOFILE: return "no such file or folder";
    case DOSERR_DENIED: return "permission denied";
    case DOSERR_NOTFILE: return "not a plain file";
    default: return errno ? strerror(errno) : "cannot write the file";
    }
}

bool replace_file(const std::string& path, const std::function<bool(const Write&, std::string*)>& make,
                  std::string* error, std::ostream* say) {
    errno = 0;
    FILE* f = pc::create_file(path);
    if (f == nullptr) return *error = open_error(), false;
    if (dos_finplace(f) && say)
        *say << "glyphed convert: " << path
             << ": written in place (it has other links, or its folder takes no new files); the old file is "
                "copied first, the copy removed once the new one is on disk\n";
    // The pieces are large: straight to the file, not through its buffer.
    setvbuf(f, nullptr, _IONBF, 0);
    auto write = [f](const uint8_t* d, size_t n, std::string* e) {
        if (std::fwrite(d, 1, n, f) == n) return true;
        *e = strerror(errno ? errno : EIO);
        return false;
    };
    bool ok = make(write, error);
    if (dos_fcommit(f, ok) != 0 && ok) ok = false, *error = errno ? strerror(errno) : "cannot write the file";
    return ok;
}

namespace {

// What the command line asks.
struct Request {
    std::string to;
    formats::ReadOptions ro;
    formats::WriteOptions wo;
    std::vector<std::string> names;
    Subset keep;
    bool exact = false;
    bool help = false;
};

bool valued(const std::string& o) {
    return o == "--to" || o == "--size" || o == "--columns" || o == "--first" || o == "--range" || o == "--chars";
}

// One option and its value into r; false with *why for a bad one.
bool take_option(const std::string& a, const std::string& v, Request* r, std::string* why) {
    auto bad_value = [&] { return *why = "bad value '" + v + "' for " + a, false; };
    long n;
    if (a == "--to") {
        if (v != "hankop" && formats::format_from_word(v) == formats::Format::none)
            return *why = "unknown format '" + v + "'", false;
        r->to = v;
    } else if (a == "--size") {
        size_t x = v.find_first_of("xX");
        long w, h;
        if (x == std::string::npos) {
            if (!number(v, &w) || w < 1 || w > 1024) return bad_value();
            r->ro.pixels = int(w);
        } else {
            if (!number(v.substr(0, x), &w) || !number(v.substr(x + 1), &h) || w < 1 || h < 1 || w > 1024 ||
                h > 1024)
                return bad_value();
            r->ro.width = int(w);
            r->ro.height = int(h);
        }
    } else if (a == "--columns") {
        if (!number(v, &n) || n < 1 || n > 65536) return bad_value();
        r->ro.columns = r->wo.columns = int(n);
    } else if (a == "--first") {
        if (!number(v, &n) || n > 0x7FFFFFFF) return bad_value();
        r->ro.first = r->wo.first = int32_t(n);
    } else if (a == "--range") {
        size_t dash = v.find('-', 1);
        long lo, hi;
        if (dash == std::string::npos || !number(v.substr(0, dash), &lo) || !number(v.substr(dash + 1), &hi) ||
            lo > hi || hi > 0x7FFFFFFF)
            return bad_value();
        r->keep.range = true;
        r->keep.first = int32_t(lo);
        r->keep.last = int32_t(hi);
    } else if (a == "--chars") {
        r->keep.chars_file = v;
    }
    return true;
}

// The command line into r; false with *why at the first bad word.
bool parse(const std::vector<std::string>& args, Request* r, std::string* why) {
    for (size_t i = 0; i < args.size(); i++) {
        std::string a = args[i], v;
        bool takes = valued(a);
        size_t eq = a.find('=');
        if (a.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            v = a.substr(eq + 1);
            a = a.substr(0, eq);
            takes = valued(a);
            if (!takes) return *why = "unknown option " + a, false;
        } else if (takes) {
            if (i + 1 >= args.size()) return *why = a + " needs a value", false;
            v = args[++i];
        }
        if (a == "--help" || a == "-h") {
            r->help = true;
            return true;
        }
        if (a == "--exact") {
            r->exact = true;
            continue;
        }
        if (takes) {
            if (!take_option(a, v, r, why)) return false;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            return *why = "unknown option " + a, false;
        } else {
            r->names.push_back(a);
        }
    }
    if (r->names.size() != 2) return *why = "give IN and OUT", false;
    return true;
}

// IN read, cut to the glyphs asked for; false with *why (the file's name first).
bool read_input(Request& r, formats::GlyphSet* set, std::string* why) {
    const std::string& in = r.names[0];
    r.ro.name = in;
    bool whole;
    if (!read_pieces(in, set, &whole, why)) return *why = in + ": " + *why, false;
    if (whole) {
        std::vector<uint8_t> bytes;
        if (!read_file(in, &bytes, why)) return *why = in + ": " + *why, false;
        if (r.ro.pixels == 0 && formats::needs_size(bytes.data(), bytes.size(), r.ro))
            return *why = in + ": an outline font; give the pixel size to draw it at (--size N)", false;
        if (!formats::read_any(bytes.data(), bytes.size(), r.ro, set, why)) return *why = in + ": " + *why, false;
    }
    if (!r.keep.chars_file.empty()) {
        std::vector<uint8_t> text;
        if (!read_file(r.keep.chars_file, &text, why)) return *why = r.keep.chars_file + ": " + *why, false;
        r.keep.chars = chars_of(text);
    }
    if ((r.keep.range || !r.keep.chars_file.empty()) && !subset(r.keep, set))
        return *why = in + ": no glyph is in the range or among the characters asked for", false;
    return true;
}

// A syllable font fitted into the library's Hangul pieces; the fit's report to out.
bool fit_hankop(formats::GlyphSet* set, bool exact, std::ostream& out, std::string* why) {
    const jamofit::Layout layout{_hinfo10x4x4.initial, _hinfo10x4x4.medial, _hinfo10x4x4.final,
                                 _hinfo10x4x4.fontindex};
    jamofit::Report report;
    formats::GlyphSet fitted;
    syllable_cell(set);
    if (!jamofit::fit_set(layout, *set, exact, &fitted, &report, why)) return false;
    out << jamofit::report_text(report);
    *set = std::move(fitted);
    return true;
}

// The set written to OUT, read back while it goes out; OUT is replaced
// only when both are done. The losses to err as they are found.
bool write_output(formats::GlyphSet set, formats::Format f, const formats::WriteOptions& wo,
                  const std::string& outname, std::ostream& out, std::ostream& err, std::string* why) {
    formats::Encoded file;
    std::vector<formats::Loss> lost;
    // A BDF is made, written and read back a piece at a time: no buffer of
    // the file's size.
    bool pieces = formats::in_pieces(f, wo.name);
    bool made = pieces ? formats::prepare(std::move(set), f, wo, &file, why, &lost)
                       : formats::encode(std::move(set), f, wo, &file, why, &lost);
    for (const formats::Loss& l : lost) err << "glyphed convert: " << outname << ": " << l.text << "\n";
    if (!made) return false;
    auto in_pieces = [&](const Write& write, std::string* e) {
        // Out of memory midway leaves OUT as it was, like any other failure.
        try {
            return formats::emit(file, write, e);
        } catch (const std::bad_alloc&) {
            return *e = "out of memory", false;
        }
    };
    if (pieces) return replace_file(outname, in_pieces, why, &err);
    bool verified = false;
    std::string verify_why;
    std::thread check;
    // A thread pays only for a large file (and a browser build has none).
    bool threads = file.bytes.size() >= (size_t(1) << 20);
#ifdef __EMSCRIPTEN__
    threads = false;
#endif
    auto verify = [&] {
        try {
            verified = formats::verify(file, &verify_why);
        } catch (const std::bad_alloc&) {
            verify_why = "out of memory";
        }
    };
    if (!threads)
        verify();
    else
        check = std::thread(verify);
    auto written = [&](const Write& write, std::string* e) {
        if (!write(file.bytes.data(), file.bytes.size(), e)) return false;
        if (check.joinable()) check.join();
        if (!verified) *e = verify_why;
        return verified;
    };
    try {
        if (!replace_file(outname, written, why, &err)) made = false;
    } catch (const std::bad_alloc&) {
        made = false, *why = "out of memory";
    }
    if (check.joinable()) check.join();
    if (made && !file.report.empty()) out << outname << ": " << file.report << "\n";
    return made;
}

}  // namespace

static int run_convert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Request r;
    std::string why;
    auto bad = [&err](const std::string& why) {
        err << "glyphed convert: " << why << " (see glyphed convert --help)\n";
        return 2;
    };
    if (!parse(args, &r, &why)) return bad(why);
    if (r.help) {
        out << usage;
        return 0;
    }
    const std::string& outname = r.names[1];
    bool pieces = r.to == "c-hangul";
    bool hankop = r.to == "hankop";
    formats::Format f = hankop         ? formats::Format::libfont
                        : r.to.empty() ? formats::format_for_name(outname)
                                       : formats::format_from_word(r.to);
    if (f == formats::Format::none) return bad("cannot tell the format from '" + outname + "'; give --to");
    if (f == formats::Format::libfont && !hankop && !formats::libfont_for_name(outname))
        return bad(
            "a library font file must be named HANKOP.FNT, HGRKOP.FNT, KSSKOP.FNT, ENGKOP.FNT or EGRKOP.FNT");

    formats::GlyphSet set;
    if (!read_input(r, &set, &why)) {
        err << "glyphed convert: " << why << "\n";
        return 1;
    }
    r.wo.name = outname;
    // A syllable font becomes the library's Hangul font by fitting, asked
    // for or implied by the name.
    std::vector<jamofit::Cell> target;
    std::vector<uint8_t> known;
    if (!hankop && r.to.empty()) hankop = jamofit::fits(outname, set, &target, &known);
    // The composer's pieces: the library's Hangul font as it is, or fitted.
    const libfonts::File& han = libfonts::files[libfonts::HAN];
    if (pieces && !(set.width == han.width && set.height == han.height && set.glyphs.size() == size_t(han.count) &&
                    set.registry.empty()))
        hankop = true;
    if (hankop) {
        if (!fit_hankop(&set, r.exact, out, &why)) {
            err << "glyphed convert: " << r.names[0] << ": " << why << "\n";
            return 1;
        }
        if (!pieces) r.wo.name = han.name;  // whatever OUT is called
    }
    if (!write_output(std::move(set), f, r.wo, outname, out, err, &why)) {
        err << "glyphed convert: " << outname << ": " << why << "\n";
        return 1;
    }
    return 0;
}

// Out of memory anywhere is a failure like any other: one line, exit 1.
int convert_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        return run_convert(args, out, err);
    } catch (const std::bad_alloc&) {
        err << "glyphed convert: out of memory\n";
        return 1;
    }
}

}  // namespace front
