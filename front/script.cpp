/*
 * Compiles the text of a key script into steps, one for each line that holds a command.
 * parse_script cuts the lines and skips empty ones and comments, parse_line picks a handler by the
 * command word, and the handler takes its words from a Line and fills the Step. Key names and
 * typed text become scan-code bytes already here, so the player needs no key names. The first
 * error stops the parse: the handler's side writes the message, and parse_script adds the line
 * number.
 */
#include "script.h"

#include "ascii.h"
#include "keymap.h"
#include "number.h"

namespace front {

namespace {

// Counting '\r' as a blank keeps CRLF line ends out of the words.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits off the next blank-separated word of *rest.
std::string_view next_word(std::string_view* rest) {
    size_t b = 0;
    while (b < rest->size() && blank((*rest)[b])) ++b;
    size_t e = b;
    while (e < rest->size() && !blank((*rest)[e])) ++e;
    std::string_view w = rest->substr(b, e - b);
    // The blank that ended the word stays in *rest; parse_type counts on that to tell the
    // separator from blanks that belong to its text.
    rest->remove_prefix(e);
    return w;
}

bool prefix_nocase(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && ascii::iequal(s.substr(0, p.size()), p);
}

// A key with the modifiers to hold around it, outermost first.
struct Chord {
    std::vector<const KeyDef*> mods;
    const KeyDef* key = nullptr;
};

// Keeps a modifier once however often it is asked for: Shift+! names Shift and also needs it, yet
// sends one make and one break.
void hold(Chord* c, const KeyDef* m) {
    for (const KeyDef* have : c->mods)
        if (have == m) return;
    c->mods.push_back(m);
}

bool parse_chord(std::string_view name, Chord* c, std::string* msg) {
    // Strip "Mod+" prefixes; what is left is the key, so "Ctrl++" is Ctrl with +.
    static const struct {
        const char* prefix;
        const KeyDef& (*key)();
    } mods[] = {{"Shift+", key_shift}, {"Ctrl+", key_ctrl}, {"Alt+", key_alt}};
    // Passes repeat until no prefix matches, so modifiers may come in any order and are held in
    // the order written: Alt+Ctrl+A loses Alt+ in the first pass and Ctrl+ in the second.
    for (bool found = true; found && name.size() > 1;) {
        found = false;
        for (const auto& m : mods)
            if (prefix_nocase(name, m.prefix) && name.size() > std::string_view(m.prefix).size()) {
                hold(c, &m.key());
                name.remove_prefix(std::string_view(m.prefix).size());
                found = true;
            }
    }
    bool shift;
    c->key = key_by_name(name, &shift);
    if (!c->key) {
        *msg = "unknown key '" + std::string(name) + "'";
        return false;
    }
    // A shifted character brings its own Shift, inside the modifiers written before it: Ctrl+!
    // holds Ctrl, then Shift.
    if (shift) hold(c, &key_shift());
    return true;
}

void chord_makes(const Chord& c, std::vector<uint8_t>* out) {
    for (const KeyDef* m : c.mods) key_bytes(*m, true, out);
    key_bytes(*c.key, true, out);
}

// Releases in the reverse order of the makes: Ctrl+Shift+A goes down as Ctrl, Shift, A and comes
// up as A, Shift, Ctrl.
void chord_breaks(const Chord& c, std::vector<uint8_t>* out) {
    key_bytes(*c.key, false, out);
    for (size_t i = c.mods.size(); i-- > 0;) key_bytes(*c.mods[i], false, out);
}

// A line's words after its command, and where an error goes.
struct Line {
    std::string_view cmd, rest;
    std::string* msg;

    // The next word; a key may be named #, any other argument starting
    // with # is a comment.
    bool arg(const char* what, std::string_view* w, bool key = false) {
        *w = next_word(&rest);
        if (w->empty() || (!key && (*w)[0] == '#')) {
            *msg = std::string(cmd) + " needs " + what;
            return false;
        }
        return true;
    }
    // Lets a trailing comment pass and refuses any other word. Every handler ends with it except
    // parse_type, whose text runs to the end of the line, # included.
    bool end_of_line() {
        std::string_view extra = next_word(&rest);
        if (extra.empty() || extra[0] == '#') return true;
        *msg = "unexpected '" + std::string(extra) + "' after " + std::string(cmd);
        return false;
    }
    bool fail(std::string text) {
        *msg = std::move(text);
        return false;
    }
    // A mouse button: `press button`, `click right`; the left one unless named.
    int button() {
        // A word that names no button is put back for end_of_line to judge: "click # note" is a
        // left click with a comment, "click middle" an error.
        std::string_view save = rest;
        std::string_view which = next_word(&rest);
        if (which == "right") return 1;
        if (which != "left") rest = save;
        return 0;
    }
};

bool parse_type(Line& l, Step* s) {
    // The text starts after the one blank that ends the command word.
    std::string_view rest = l.rest;
    if (!rest.empty() && blank(rest[0])) rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
    // Each character is a complete chord of its own, so Shift goes down and up again around every
    // shifted one and nothing is held after the line.
    for (char ch : rest) {
        bool shift;
        const KeyDef* k = key_by_char(ch, &shift);
        if (!k) return l.fail("cannot type '" + std::string(1, ch) + "' on a US keyboard");
        Chord c;
        if (shift) c.mods.push_back(&key_shift());
        c.key = k;
        chord_makes(c, &s->bytes);
        chord_breaks(c, &s->bytes);
    }
    return true;
}

bool parse_move(Line& l, Step* s) {
    s->kind = Step::Kind::mouse;
    std::string_view w;
    long x, y;
    // The range is tested on the longs, before the casts to int. Any failure here replaces the
    // message arg may have set with the one below.
    if (!l.arg("x and y", &w) || !number::parse(w, &x) || !l.arg("x and y", &w) || !number::parse(w, &y) ||
        x < -10000 || x > 10000 || y < -10000 || y > 10000)
        return l.fail("move needs x and y in pixels");
    s->mouse.push_back({MouseEvent::Kind::move, int(x), int(y)});
    return l.end_of_line();
}

// click, press button, release button.
bool parse_button(Line& l, Step* s) {
    s->kind = Step::Kind::mouse;
    int b = l.button();
    // A click passes both tests and queues a down and an up; press and release queue one event
    // each.
    if (l.cmd != "release") s->mouse.push_back({MouseEvent::Kind::button, b, 1});
    if (l.cmd != "press") s->mouse.push_back({MouseEvent::Kind::button, b, 0});
    return l.end_of_line();
}

bool parse_wheel(Line& l, Step* s) {
    s->kind = Step::Kind::mouse;
    std::string_view w;
    long n;
    if (!l.arg("a count", &w) || !number::parse(w, &n) || n < -100 || n > 100 || n == 0)
        return l.fail("wheel needs a count of notches (-100 to 100, not 0)");
    s->mouse.push_back({MouseEvent::Kind::wheel, int(n), 0});
    return l.end_of_line();
}

// key, press, release, repeat.
bool parse_key(Line& l, Step* s) {
    std::string_view w;
    Chord c;
    if (!l.arg("a key name", &w, true) || !parse_chord(w, &c, l.msg)) return false;
    if (l.cmd == "repeat") {
        long n;
        if (!l.arg("a count", &w)) return false;
        if (!number::parse(w, &n) || n < 1 || n > 100000)
            return l.fail("bad repeat count '" + std::string(w) + "'");
        // The modifiers go down once and only the key's make repeats, as on a held key: "repeat
        // Shift+A 3" sends Shift, A, A, A, then the breaks of A and Shift.
        for (const KeyDef* m : c.mods) key_bytes(*m, true, &s->bytes);
        for (long i = 0; i < n; ++i) key_bytes(*c.key, true, &s->bytes);
        chord_breaks(c, &s->bytes);
    } else {
        // A press leaves the whole chord down across the following lines until a release sends the
        // breaks.
        if (l.cmd != "release") chord_makes(c, &s->bytes);
        if (l.cmd != "press") chord_breaks(c, &s->bytes);
    }
    return l.end_of_line();
}

bool parse_wait(Line& l, Step* s) {
    s->kind = Step::Kind::wait;
    std::string_view w;
    if (!l.arg("milliseconds", &w)) return false;
    // Like the timeout option, a negated range that a NaN could not pass.
    if (!number::parse(w, &s->ms) || !(s->ms >= 0 && s->ms <= max_wait_ms))
        return l.fail("bad time '" + std::string(w) + "' (0 to " + std::to_string(long(max_wait_ms)) +
                      " ms)");
    return l.end_of_line();
}

// shot, dump.
bool parse_file(Line& l, Step* s) {
    s->kind = l.cmd == "shot" ? Step::Kind::shot : Step::Kind::dump;
    std::string_view w;
    if (!l.arg("a file name", &w)) return false;
    s->path = std::string(w);
    return l.end_of_line();
}

// One non-comment line into *s; false with *msg on an error.
bool parse_line(std::string_view cmd, std::string_view rest, Step* s, std::string* msg) {
    Line l{cmd, rest, msg};
    // The default for the handlers that produce key bytes; the others set their own kind.
    s->kind = Step::Kind::send;
    std::string_view after = rest;
    // press and release serve keys and mouse buttons alike. The look ahead works on a copy, so for
    // a key l.rest still holds the key's name.
    bool mouse_button = (cmd == "press" || cmd == "release") && next_word(&after) == "button";
    if (mouse_button) {
        l.rest = after;
        return parse_button(l, s);
    }
    static const struct {
        const char* cmd;
        bool (*parse)(Line&, Step*);
    } commands[] = {
        {"type", parse_type}, {"move", parse_move}, {"click", parse_button}, {"wheel", parse_wheel},
        {"key", parse_key},   {"press", parse_key}, {"release", parse_key},  {"repeat", parse_key},
        {"wait", parse_wait}, {"shot", parse_file}, {"dump", parse_file},
    };
    for (const auto& c : commands)
        if (cmd == c.cmd) return c.parse(l, s);
    return l.fail("unknown command '" + std::string(cmd) + "'");
}

}  // namespace

bool parse_script(std::string_view text, std::vector<Step>* steps, ScriptError* err) {
    steps->clear();
    // A byte-order mark, as some editors write at the start of UTF-8 text.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    int line = 0;
    while (!text.empty()) {
        // Counted before the skip below, so empty and comment lines keep the numbers in messages
        // true to the file.
        ++line;
        size_t nl = text.find('\n');
        // Without a newline nl is npos and substr takes all that is left, so the last line needs
        // no line end.
        std::string_view rest = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);

        std::string_view cmd = next_word(&rest);
        if (cmd.empty() || cmd[0] == '#') continue;
        Step s;
        s.line = line;
        if (!parse_line(cmd, rest, &s, &err->message)) {
            err->line = line;
            return false;
        }
        steps->push_back(std::move(s));
    }
    return true;
}

}  // namespace front
