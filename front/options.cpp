/*
 * Turns the command line into an Options in one pass from left to right, then checks that the
 * options given fit together. Each argument is split into a name and perhaps an inline value. The
 * options without a value are handled first; the other known names take theirs from behind the '='
 * or from the next argument. Values are checked as they are read, so the first bad one ends the
 * parse, and a repeated option overwrites the earlier value.
 */
#include "options.h"

#include <string_view>

#include "number.h"

namespace front {

const char* usage_text() {
    return "usage: glyphed [options]\n"
           "       glyphed convert [options] IN OUT   (see glyphed convert --help)\n"
           "  An editor for sets of small monochrome glyphs, in a window.\n"
           "\n"
           "  --headless            run without a window, driven by a key script\n"
           "  --script FILE         the key script to play (with --headless)\n"
           "  --adapter NAME        display adapter: hercules (default), mda, ega,\n"
           "                        ega-mono, vga\n"
           "  --heap BYTES          size of the far heap (default 8388608)\n"
           "  --timeout SECONDS     headless: stop with exit code 124 when the program\n"
           "                        still runs this long in machine time after the\n"
           "                        script's last line (default 10)\n"
           "  --scale N             window: pixels per screen pixel (default: the\n"
           "                        largest that fits the screen)\n"
           "  --phosphor COLOUR     white (default), green or amber\n"
           "  --help                this list\n"
           "  --version             the program's version\n"
           "\n"
           "In the window F12 saves a screenshot (glyphed-YYYYMMDD-HHMMSS.png) in the\n"
           "current directory. Alt+L reads a font within the limits glyphed convert --help\n"
           "lists, of which the editor takes up to 32767 glyphs of up to 300x300.\n";
}

bool parse_options(int argc, const char* const* argv, Options* out, std::string* error) {
    *out = Options{};
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view name = arg, value;
        bool inline_value = false;
        // Only an argument that starts with -- is split, and at its first '=': --script=a=b gives
        // the name --script and the value a=b.
        if (size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inline_value = true;
        }
        if (name == "--help" || name == "-h") {
            out->help = true;
            continue;
        }
        if (name == "--version") {
            out->version = true;
            continue;
        }
        if (name == "--headless") {
            if (inline_value) {
                *error = "--headless takes no value";
                return false;
            }
            out->headless = true;
            continue;
        }
        static const char* const with_value[] = {"--script",  "--adapter", "--heap",
                                                 "--timeout", "--scale",   "--phosphor"};
        // Settled before a value is looked for, so an unknown last option is reported as unknown,
        // not as lacking a value.
        bool known = false;
        for (const char* n : with_value) known = known || name == n;
        if (!known) {
            *error = "unknown option '" + std::string(arg) + "'";
            return false;
        }
        if (!inline_value) {
            if (i + 1 >= argc) {
                *error = std::string(name) + " needs a value";
                return false;
            }
            // Advancing i here keeps the loop from reading the value as an option of its own.
            value = argv[++i];
        }
        // Returns false so that a branch can report the value and leave in one statement.
        auto bad = [&](const char* what) {
            *error = "bad value '" + std::string(value) + "' for " + std::string(name) + " (" + what + ")";
            return false;
        };
        if (name == "--script") {
            // With an empty name refused here, an empty script after the loop can only mean that
            // the option was not given.
            if (value.empty()) return bad("a file name");
            out->script = value;
        } else if (name == "--adapter") {
            if (!pc::adapter_from_name(std::string(value), &out->adapter))
                return bad("hercules, mda, ega, ega-mono or vga");
        } else if (name == "--heap") {
            // A bound the host can always give; the editor's memory line shows seven digits.
            if (!number::parse(value, &out->heap_bytes) || out->heap_bytes > (1ul << 30))
                return bad("bytes, at most 1073741824");
        } else if (name == "--timeout") {
            // The range is tested as a negated "inside", so a NaN, for which both comparisons are
            // false, would be refused too.
            if (!number::parse(value, &out->timeout_s) || !(out->timeout_s > 0 && out->timeout_s <= 86400))
                return bad("seconds, more than 0");
        } else if (name == "--scale") {
            if (!number::parse(value, &out->scale) || out->scale < 1 || out->scale > 16) return bad("1 to 16");
        } else if (name == "--phosphor") {
            if (!pc::phosphor_from_name(std::string(value), &out->phosphor))
                return bad("white, green or amber");
        }
    }
    // Help and version skip the pairing checks below, so --headless --help succeeds without a
    // script; a bad option anywhere on the line has already failed in the loop.
    if (out->help || out->version) return true;
    if (out->headless && out->script.empty()) {
        *error = "--headless needs --script FILE";
        return false;
    }
    if (!out->headless && !out->script.empty()) {
        *error = "--script needs --headless";
        return false;
    }
    return true;
}

}  // namespace front
