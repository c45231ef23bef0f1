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
#include "machine.h"
#include "number.h"

namespace front {

namespace {

// Turns a command line into one font conversion in a single pass: parse options, read IN, decode
// it to a GlyphSet, filter, perhaps fit, encode, write. The GlyphSet is the one value handed from
// step to step, and each helper changes it in place, so their order matters: the subset is taken
// before fitting, and the cell is cropped just before the fit. Encoding consumes the set; after it
// only the encoded bytes count. A check of those bytes may run on a second thread while they are
// written, and the replacement of OUT waits for its verdict. Exit status is 0 when done or for
// help, 1 for a failed conversion and 2 for a bad command line.
const char* const usage =
    "usage: glyphed convert [--to FORMAT] [--size WxH | --size N] [--columns N] [--first CODE]\n"
    "                       [--range FIRST-LAST] [--chars FILE] IN OUT\n"
    "Converts a bitmap font without a window. IN's format is found from its content; OUT's from\n"
    "its name unless --to says it. Anything OUT cannot hold is reported before it is written.\n"
    "\n"
    "formats (--to word, names):\n"
    "  glyphset  the editor's glyph-set file (any name; glyphs up to 300x300, no codes)\n"
    "  bdf       X11 BDF 2.1 (.bdf); reads 2.1 and 2.2\n"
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
    "  --columns N    a sheet's columns (default 16)\n"
    "  --first CODE   the first glyph's code: of a sheet read or written, or of a .hex made\n"
    "                 from a set without codes (decimal, 0x1F or U+1F)\n"
    "  --range A-B    keep only the glyphs whose code is from A to B (codes as for --first;\n"
    "                 Unicode where the font's charset has it)\n"
    "  --chars FILE   keep only the glyphs of the characters in FILE (UTF-8 text)\n"
    "  --exact        hankop: as many syllables exact as the layout allows, then the fewest\n"
    "                 differing pixels (takes a minute), with the bound: the most any fit can\n"
    "                 make exact\n";

// A decimal, or hex after 0x or U+.
bool number(const std::string& s, long* out) {
    // The last comparison ties each prefix to its sign: "0x1F" and "U+1F" pass, "0+1F" and "Ux1F"
    // do not. More than two characters are required, so a bare "0x" falls to the decimal branch
    // and fails there.
    bool hex = s.size() > 2 && (s[0] == '0' || s[0] == 'U' || s[0] == 'u') &&
               (s[1] == 'x' || s[1] == 'X' || s[1] == '+') && (s[0] == '0') == (s[1] != '+');
    if (!hex) return parse_number(s, out) && *out >= 0;
    // Base 16 in from_chars takes no prefix itself, hence the two characters skipped.
    auto r = std::from_chars(s.data() + 2, s.data() + s.size(), *out, 16);
    // The end pointer must reach the end of the word, so "0x1G" is refused. The sign test is
    // needed because from_chars accepts a minus after the prefix. On failure *out may already have
    // been changed, so callers must look at the result first.
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && *out >= 0;
}

// Fills out with the whole file, or returns false with the reason in error. A failure in the
// middle leaves the part read so far in out.
bool read_file(const std::string& path, std::vector<uint8_t>* out, std::string* error) {
    // A FIFO or a device would block or never end: only plain files.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return *error = strerror(errno), false;
    struct stat st;
    // The check is made on the open descriptor and not on the path, so it describes the very file
    // that is read below.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return *error = "not a plain file", false;
    }
    out->clear();
    // Only a hint to save reallocations; the loop reads until end of file, whatever size was
    // reported.
    out->reserve(size_t(st.st_size));
    uint8_t buf[1 << 16];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        // A signal interrupted the read before any data came; nothing is lost by trying again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = strerror(errno);
            // The message is taken before this call, since close may change errno.
            close(fd);
            return false;
        }
        if (n == 0) break;
        out->insert(out->end(), buf, buf + n);
    }
    close(fd);
    return true;
}

// An outline font drawn at 16 pixels has a cell a little larger than its
// syllables: the 16 x 16 window that holds every syllable's ink (between
// the origin and the advance where it can) becomes the cell.
void syllable_cell(formats::GlyphSet* s) {
    // Without Unicode codes the syllables cannot be told from other glyphs, and a 16x16 set needs
    // no crop.
    if ((s->width == 16 && s->height == 16) || !s->unicode_codes()) return;
    // The box starts inside out, so the first ink pixel sets all four edges; x1 still at -1
    // afterwards means no syllable had any ink.
    int x0 = s->width, x1 = -1, y0 = s->height, y1 = -1;
    for (const formats::Glyph& g : s->glyphs) {
        // U+AC00 to U+D7A3 is the Unicode block of whole Hangul syllables; only these shape the
        // box, though every glyph is cropped by it later.
        if (g.code < 0xAC00 || g.code > 0xD7A3) continue;
        for (int y = 0; y < s->height; y++)
            for (int x = 0; x < s->width; x++)
                if (formats::ink(*s, g, x, y)) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
    }
    // Ink more than 16 pixels wide or high fits no window, so the set is left as it was.
    if (x1 < 0 || x1 - x0 >= 16 || y1 - y0 >= 16) return;
    // Any left edge from x1 - 15 to x0 keeps all the ink, and the one nearest the origin wins.
    // With xoff 0 and ink in columns 3 to 17 the bounds are 2 and 3, so the window covers columns
    // 2 to 17. The test above also guarantees that the lower bound does not pass the upper one,
    // which std::clamp requires.
    int left = std::clamp(-s->xoff, x1 - 15, x0);
    // Centres the ink in height; an odd spare row goes below. Ink in rows 3 to 16 is 14 high, so
    // one row is left above it and top is 2.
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
        // Only the bitmap is exchanged; the glyph keeps its code.
        g.bits = std::move(c.bits);
    }
    // Must come after the loop, which still reads the old bitmaps by the old width and height.
    s->width = s->height = 16;
}

// What --range and --chars keep.
struct Subset {
    bool range = false;
    // Both ends are included, and they count only when range is set.
    int32_t first = 0, last = 0;
    // Empty means that --chars was not given.
    std::string chars_file;
    // The order is needed by the binary search in subset.
    std::vector<int32_t> chars;  // sorted
};

// Gives each character once, in rising order: "ba", a line break and "b" yield 0x61 and 0x62. Line
// breaks are dropped so that the list may be spread over lines, but a space counts as a character
// asked for.
std::vector<int32_t> chars_of(const std::vector<uint8_t>& text) {
    std::vector<int32_t> cps;
    const char* p = reinterpret_cast<const char*>(text.data());
    size_t pos = 0;
    while (pos < text.size()) {
        // Moves pos past the character it decodes; the loop depends on that to end.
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
    // The mapping is tried only for a set that names a charset other than Unicode. When it fails,
    // the filters compare the set's own codes instead.
    bool mapped = !set->unicode_codes() && !set->registry.empty() && formats::unicode_codes(*set, &u);
    std::vector<formats::Glyph> kept;
    for (size_t i = 0; i < set->glyphs.size(); i++) {
        int32_t c = mapped ? u[i] : set->glyphs[i].code;
        // Both filters must accept the code when both are given. A negative code is dropped
        // whatever was asked for.
        bool in = c >= 0 && (!k.range || (c >= k.first && c <= k.last)) &&
                  (k.chars_file.empty() || std::binary_search(k.chars.begin(), k.chars.end(), c));
        if (in) kept.push_back(std::move(set->glyphs[i]));
    }
    // The survivors keep their order from the input.
    set->glyphs = std::move(kept);
    return !set->glyphs.empty();
}

}  // namespace

// Calls ready, if there is one, after the bytes are handed to the stream and before the commit; a
// false from it makes the commit fail and leaves its own message in error. If the write itself
// fails, ready is not called at all, so a caller must not count on it for clean-up.
bool replace_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error,
                  const std::function<bool(std::string*)>& ready) {
    // The editor's own safe save: a fresh file beside the target, created
    // exclusively, in place of the old one only when it is whole.
    FILE* f = pc::create_file(path);
    // An errno of 0 would give a message of success, so EIO stands in for it.
    if (f == nullptr) return *error = strerror(errno ? errno : EIO), false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (!ok) *error = strerror(errno ? errno : EIO);
    if (ok && ready && !ready(error)) ok = false;
    // The commit call is made after a failure too, with ok telling it the outcome. The second test
    // of ok keeps an earlier message from being overwritten by this general one.
    if (dos_fcommit(f, ok) != 0 && ok) ok = false, *error = "cannot write the file";
    return ok;
}

int convert_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string to;
    formats::ReadOptions ro;
    formats::WriteOptions wo;
    std::vector<std::string> names;
    Subset keep;
    bool exact = false;
    // Returns the exit status as well, so that a parsing error can be reported and left in one
    // statement.
    auto bad = [&err](const std::string& why) {
        err << "glyphed convert: " << why << " (see glyphed convert --help)\n";
        return 2;
    };
    for (size_t i = 0; i < args.size(); i++) {
        std::string a = args[i], v;
        auto valued = [](const std::string& o) {
            return o == "--to" || o == "--size" || o == "--columns" || o == "--first" || o == "--range" ||
                   o == "--chars";
        };
        bool takes = valued(a);
        size_t eq = a.find('=');
        // Accepts "--to=psf2" beside "--to psf2". The split is at the first equals sign, so the
        // value may contain others, as in a file name. An option that takes no value is refused in
        // this form, even a known one such as --exact.
        if (a.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            v = a.substr(eq + 1);
            a = a.substr(0, eq);
            takes = valued(a);
            if (!takes) return bad("unknown option " + a);
        } else if (takes) {
            if (i + 1 >= args.size()) return bad(a + " needs a value");
            // The next word is taken as the value even when it begins with a dash, and the loop
            // then skips it.
            v = args[++i];
        }
        long n;
        if (a == "--help" || a == "-h") {
            out << usage;
            return 0;
        } else if (a == "--to") {
            // "hankop" is let through by itself because it asks for a fitting step, not just a
            // format; further down it is mapped to the library font format.
            if (v != "hankop" && formats::format_from_word(v) == formats::Format::none)
                return bad("unknown format '" + v + "'");
            to = v;
        } else if (a == "--size") {
            // An x anywhere makes this the WxH form, so "8x16" gives 8 and 16, while a hex "0x10"
            // splits into 0 and 10 and is refused for its zero width.
            size_t x = v.find_first_of("xX");
            long w, h;
            if (x == std::string::npos) {
                if (!number(v, &w) || w < 1 || w > 1024) return bad("bad value '" + v + "' for --size");
                ro.pixels = int(w);
            } else {
                if (!number(v.substr(0, x), &w) || !number(v.substr(x + 1), &h) || w < 1 || h < 1 || w > 1024 ||
                    h > 1024)
                    return bad("bad value '" + v + "' for --size");
                ro.width = int(w);
                ro.height = int(h);
            }
        } else if (a == "--columns") {
            if (!number(v, &n) || n < 1 || n > 65536) return bad("bad value '" + v + "' for --columns");
            ro.columns = wo.columns = int(n);
        } else if (a == "--first") {
            if (!number(v, &n) || n > 0x7FFFFFFF) return bad("bad value '" + v + "' for --first");
            ro.first = wo.first = int32_t(n);
        } else if (a == "--range") {
            // The search starts at the second character, so a leading minus stays with the first
            // number, which then fails as negative. "U+AC00-U+D7A3" splits at its only dash.
            size_t dash = v.find('-', 1);
            long lo, hi;
            if (dash == std::string::npos || !number(v.substr(0, dash), &lo) || !number(v.substr(dash + 1), &hi) ||
                lo > hi || hi > 0x7FFFFFFF)
                return bad("bad value '" + v + "' for --range");
            keep.range = true;
            keep.first = int32_t(lo);
            keep.last = int32_t(hi);
        } else if (a == "--exact") {
            exact = true;
        } else if (a == "--chars") {
            // Only the name is kept here; the file is read once IN has been decoded.
            keep.chars_file = v;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            return bad("unknown option " + a);
        } else {
            // A lone "-" also ends up here and is treated as an ordinary file name.
            names.push_back(a);
        }
    }
    if (names.size() != 2) return bad("give IN and OUT");
    const std::string &in = names[0], &outname = names[1];
    bool pieces = to == "c-hangul";
    bool hankop = to == "hankop";
    // An explicit --to wins over OUT's name, and the name is consulted only without it.
    formats::Format f = hankop       ? formats::Format::libfont
                        : to.empty() ? formats::format_for_name(outname)
                                     : formats::format_from_word(to);
    if (f == formats::Format::none) return bad("cannot tell the format from '" + outname + "'; give --to");
    // The name tells which library font is meant. A hankop run is exempt because it sets the
    // writer's name itself after fitting.
    if (f == formats::Format::libfont && !hankop && !formats::libfont_for_name(outname))
        return bad(
            "a library font file must be named HANKOP.FNT, HGRKOP.FNT, KSSKOP.FNT, ENGKOP.FNT or EGRKOP.FNT");

    std::vector<uint8_t> bytes;
    std::string why;
    if (!read_file(in, &bytes, &why)) {
        err << "glyphed convert: " << in << ": " << why << "\n";
        return 1;
    }
    ro.name = in;
    formats::GlyphSet set;
    // Asked before decoding, and only when no --size N was given, so that the user gets a hint
    // about the option.
    if (ro.pixels == 0 && formats::needs_size(bytes.data(), bytes.size(), ro)) {
        err << "glyphed convert: " << in << ": an outline font; give the pixel size to draw it at (--size N)\n";
        return 1;
    }
    if (!formats::read_any(bytes.data(), bytes.size(), ro, &set, &why)) {
        err << "glyphed convert: " << in << ": " << why << "\n";
        return 1;
    }
    if (!keep.chars_file.empty()) {
        std::vector<uint8_t> text;
        if (!read_file(keep.chars_file, &text, &why)) {
            err << "glyphed convert: " << keep.chars_file << ": " << why << "\n";
            return 1;
        }
        keep.chars = chars_of(text);
    }
    if ((keep.range || !keep.chars_file.empty()) && !subset(keep, &set)) {
        err << "glyphed convert: " << in << ": no glyph is in the range or among the characters asked for\n";
        return 1;
    }
    wo.name = outname;
    // A syllable font becomes the library's Hangul font by fitting, asked
    // for or implied by the name.
    std::vector<jamofit::Cell> target;
    std::vector<uint8_t> known;
    // Tried only without --to, so an explicit format is never turned into a fit by OUT's name.
    if (!hankop && to.empty()) hankop = jamofit::fits(outname, set, &target, &known);
    // The composer's pieces: the library's Hangul font as it is, or fitted.
    if (pieces && !(set.width == 16 && set.height == 16 && set.glyphs.size() == 382 && set.registry.empty()))
        hankop = true;
    // Reached by --to hankop, by a name and set that fits accepts, or by --to c-hangul with
    // anything but 382 glyphs of 16x16 without a registry.
    if (hankop) {
        const jamofit::Layout layout{_hinfo10x4x4.initial, _hinfo10x4x4.medial, _hinfo10x4x4.final,
                                     _hinfo10x4x4.fontindex};
        jamofit::Report report;
        formats::GlyphSet fitted;
        // Has to come before the fit, which receives the set in its cropped form.
        syllable_cell(&set);
        if (!jamofit::fit_set(layout, set, exact, &fitted, &report, &why)) {
            err << "glyphed convert: " << in << ": " << why << "\n";
            return 1;
        }
        // Printed before anything is written, so the report appears even when saving OUT fails
        // later.
        out << jamofit::report_text(report);
        set = std::move(fitted);
        if (!pieces) wo.name = "HANKOP.FNT";  // whatever OUT is called
    }
    formats::Encoded file;
    std::vector<formats::Loss> lost;
    // The set is moved away here and must not be used below. Losses are printed whether or not the
    // encoding succeeded.
    bool made = formats::encode(std::move(set), f, wo, &file, &why, &lost);
    for (const formats::Loss& l : lost) err << "glyphed convert: " << outname << ": " << l.text << "\n";
    // The file is read back while it goes out; it replaces OUT only when both are done.
    bool verified = false;
    // Kept apart from why because the checking thread may write it while replace_file writes why.
    std::string verify_why;
    std::thread check;
    // A thread pays only for a large file (and a browser build has none).
    bool threads = file.bytes.size() >= (size_t(1) << 20);
#ifdef __EMSCRIPTEN__
    threads = false;
#endif
    if (made && !threads)
        verified = formats::verify(file, &verify_why);
    else if (made)
        check = std::thread([&] { verified = formats::verify(file, &verify_why); });
    // Joining first makes it sound to read verified and verify_why, which the thread sets. Without
    // a thread both were filled in earlier.
    auto ready = [&](std::string* e) {
        if (check.joinable()) check.join();
        if (!verified) *e = verify_why;
        return verified;
    };
    if (made && !replace_file(outname, file.bytes, &why, ready)) made = false;
    // Needed when replace_file failed before it reached ready: the thread may still be using file,
    // and destroying a joinable std::thread ends the program.
    if (check.joinable()) check.join();
    if (!made) {
        err << "glyphed convert: " << outname << ": " << why << "\n";
        return 1;
    }
    if (!file.report.empty()) out << outname << ": " << file.report << "\n";
    return 0;
}

}  // namespace front
