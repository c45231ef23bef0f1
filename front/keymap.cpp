/*
 * Turns host key events, DOM key codes, characters and key names into the scan-code bytes a PC
 * keyboard sends, all from one constant table. The lookups scan that table in order and give a
 * pointer to its entry, or null when nothing matches; key_bytes then turns an entry into its press
 * or release bytes. HostKeys sits on top for live input: it remembers which host keys are down, so
 * that each held key gets one release, whether the host reports it or release_all forces it.
 */
#include "keymap.h"

#include <algorithm>

#include "ascii.h"

namespace front {

namespace {

// In make-code order, then the grey keys. The Hangul/English key of a Korean
// keyboard gives 0x57, the code the BIOS turns into the Hangul/Latin toggle.
const std::vector<KeyDef> keys = {
    {"Esc", 0x01, false, SDL_SCANCODE_ESCAPE, "Escape", 0, 0},
    {"1", 0x02, false, SDL_SCANCODE_1, "Digit1", '1', '!'},
    {"2", 0x03, false, SDL_SCANCODE_2, "Digit2", '2', '@'},
    {"3", 0x04, false, SDL_SCANCODE_3, "Digit3", '3', '#'},
    {"4", 0x05, false, SDL_SCANCODE_4, "Digit4", '4', '$'},
    {"5", 0x06, false, SDL_SCANCODE_5, "Digit5", '5', '%'},
    {"6", 0x07, false, SDL_SCANCODE_6, "Digit6", '6', '^'},
    {"7", 0x08, false, SDL_SCANCODE_7, "Digit7", '7', '&'},
    {"8", 0x09, false, SDL_SCANCODE_8, "Digit8", '8', '*'},
    {"9", 0x0A, false, SDL_SCANCODE_9, "Digit9", '9', '('},
    {"0", 0x0B, false, SDL_SCANCODE_0, "Digit0", '0', ')'},
    {"-", 0x0C, false, SDL_SCANCODE_MINUS, "Minus", '-', '_'},
    {"=", 0x0D, false, SDL_SCANCODE_EQUALS, "Equal", '=', '+'},
    {"Backspace", 0x0E, false, SDL_SCANCODE_BACKSPACE, "Backspace", 0, 0},
    {"Tab", 0x0F, false, SDL_SCANCODE_TAB, "Tab", '\t', 0},
    {"q", 0x10, false, SDL_SCANCODE_Q, "KeyQ", 'q', 'Q'},
    {"w", 0x11, false, SDL_SCANCODE_W, "KeyW", 'w', 'W'},
    {"e", 0x12, false, SDL_SCANCODE_E, "KeyE", 'e', 'E'},
    {"r", 0x13, false, SDL_SCANCODE_R, "KeyR", 'r', 'R'},
    {"t", 0x14, false, SDL_SCANCODE_T, "KeyT", 't', 'T'},
    {"y", 0x15, false, SDL_SCANCODE_Y, "KeyY", 'y', 'Y'},
    {"u", 0x16, false, SDL_SCANCODE_U, "KeyU", 'u', 'U'},
    {"i", 0x17, false, SDL_SCANCODE_I, "KeyI", 'i', 'I'},
    {"o", 0x18, false, SDL_SCANCODE_O, "KeyO", 'o', 'O'},
    {"p", 0x19, false, SDL_SCANCODE_P, "KeyP", 'p', 'P'},
    {"[", 0x1A, false, SDL_SCANCODE_LEFTBRACKET, "BracketLeft", '[', '{'},
    {"]", 0x1B, false, SDL_SCANCODE_RIGHTBRACKET, "BracketRight", ']', '}'},
    {"Enter", 0x1C, false, SDL_SCANCODE_RETURN, "Enter", 0, 0},
    {"Ctrl", 0x1D, false, SDL_SCANCODE_LCTRL, "ControlLeft", 0, 0},
    {"a", 0x1E, false, SDL_SCANCODE_A, "KeyA", 'a', 'A'},
    {"s", 0x1F, false, SDL_SCANCODE_S, "KeyS", 's', 'S'},
    {"d", 0x20, false, SDL_SCANCODE_D, "KeyD", 'd', 'D'},
    {"f", 0x21, false, SDL_SCANCODE_F, "KeyF", 'f', 'F'},
    {"g", 0x22, false, SDL_SCANCODE_G, "KeyG", 'g', 'G'},
    {"h", 0x23, false, SDL_SCANCODE_H, "KeyH", 'h', 'H'},
    {"j", 0x24, false, SDL_SCANCODE_J, "KeyJ", 'j', 'J'},
    {"k", 0x25, false, SDL_SCANCODE_K, "KeyK", 'k', 'K'},
    {"l", 0x26, false, SDL_SCANCODE_L, "KeyL", 'l', 'L'},
    {";", 0x27, false, SDL_SCANCODE_SEMICOLON, "Semicolon", ';', ':'},
    {"'", 0x28, false, SDL_SCANCODE_APOSTROPHE, "Quote", '\'', '"'},
    {"`", 0x29, false, SDL_SCANCODE_GRAVE, "Backquote", '`', '~'},
    {"Shift", 0x2A, false, SDL_SCANCODE_LSHIFT, "ShiftLeft", 0, 0},
    {"\\", 0x2B, false, SDL_SCANCODE_BACKSLASH, "Backslash", '\\', '|'},
    {"z", 0x2C, false, SDL_SCANCODE_Z, "KeyZ", 'z', 'Z'},
    {"x", 0x2D, false, SDL_SCANCODE_X, "KeyX", 'x', 'X'},
    {"c", 0x2E, false, SDL_SCANCODE_C, "KeyC", 'c', 'C'},
    {"v", 0x2F, false, SDL_SCANCODE_V, "KeyV", 'v', 'V'},
    {"b", 0x30, false, SDL_SCANCODE_B, "KeyB", 'b', 'B'},
    {"n", 0x31, false, SDL_SCANCODE_N, "KeyN", 'n', 'N'},
    {"m", 0x32, false, SDL_SCANCODE_M, "KeyM", 'm', 'M'},
    {",", 0x33, false, SDL_SCANCODE_COMMA, "Comma", ',', '<'},
    {".", 0x34, false, SDL_SCANCODE_PERIOD, "Period", '.', '>'},
    {"/", 0x35, false, SDL_SCANCODE_SLASH, "Slash", '/', '?'},
    {"RShift", 0x36, false, SDL_SCANCODE_RSHIFT, "ShiftRight", 0, 0},
    {"KP*", 0x37, false, SDL_SCANCODE_KP_MULTIPLY, "NumpadMultiply", 0, 0},
    {"Alt", 0x38, false, SDL_SCANCODE_LALT, "AltLeft", 0, 0},
    {"Space", 0x39, false, SDL_SCANCODE_SPACE, "Space", ' ', ' '},
    {"CapsLock", 0x3A, false, SDL_SCANCODE_CAPSLOCK, "CapsLock", 0, 0},
    {"F1", 0x3B, false, SDL_SCANCODE_F1, "F1", 0, 0},
    {"F2", 0x3C, false, SDL_SCANCODE_F2, "F2", 0, 0},
    {"F3", 0x3D, false, SDL_SCANCODE_F3, "F3", 0, 0},
    {"F4", 0x3E, false, SDL_SCANCODE_F4, "F4", 0, 0},
    {"F5", 0x3F, false, SDL_SCANCODE_F5, "F5", 0, 0},
    {"F6", 0x40, false, SDL_SCANCODE_F6, "F6", 0, 0},
    {"F7", 0x41, false, SDL_SCANCODE_F7, "F7", 0, 0},
    {"F8", 0x42, false, SDL_SCANCODE_F8, "F8", 0, 0},
    {"F9", 0x43, false, SDL_SCANCODE_F9, "F9", 0, 0},
    {"F10", 0x44, false, SDL_SCANCODE_F10, "F10", 0, 0},
    {"NumLock", 0x45, false, SDL_SCANCODE_NUMLOCKCLEAR, "NumLock", 0, 0},
    {"ScrollLock", 0x46, false, SDL_SCANCODE_SCROLLLOCK, "ScrollLock", 0, 0},
    {"KP7", 0x47, false, SDL_SCANCODE_KP_7, "Numpad7", 0, 0},
    {"KP8", 0x48, false, SDL_SCANCODE_KP_8, "Numpad8", 0, 0},
    {"KP9", 0x49, false, SDL_SCANCODE_KP_9, "Numpad9", 0, 0},
    {"KP-", 0x4A, false, SDL_SCANCODE_KP_MINUS, "NumpadSubtract", 0, 0},
    {"KP4", 0x4B, false, SDL_SCANCODE_KP_4, "Numpad4", 0, 0},
    {"KP5", 0x4C, false, SDL_SCANCODE_KP_5, "Numpad5", 0, 0},
    {"KP6", 0x4D, false, SDL_SCANCODE_KP_6, "Numpad6", 0, 0},
    {"KP+", 0x4E, false, SDL_SCANCODE_KP_PLUS, "NumpadAdd", 0, 0},
    {"KP1", 0x4F, false, SDL_SCANCODE_KP_1, "Numpad1", 0, 0},
    {"KP2", 0x50, false, SDL_SCANCODE_KP_2, "Numpad2", 0, 0},
    {"KP3", 0x51, false, SDL_SCANCODE_KP_3, "Numpad3", 0, 0},
    {"KP0", 0x52, false, SDL_SCANCODE_KP_0, "Numpad0", 0, 0},
    {"KP.", 0x53, false, SDL_SCANCODE_KP_PERIOD, "NumpadDecimal", 0, 0},
    {"102nd", 0x56, false, SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash", 0, 0},
    {"F11", 0x57, false, SDL_SCANCODE_F11, "F11", 0, 0},
    {"F12", 0x58, false, SDL_SCANCODE_F12, "F12", 0, 0},
    {"Hangul", 0x57, false, SDL_SCANCODE_LANG1, "Lang1", 0, 0},
    {"KPEnter", 0x1C, true, SDL_SCANCODE_KP_ENTER, "NumpadEnter", 0, 0},
    {"RCtrl", 0x1D, true, SDL_SCANCODE_RCTRL, "ControlRight", 0, 0},
    {"KP/", 0x35, true, SDL_SCANCODE_KP_DIVIDE, "NumpadDivide", 0, 0},
    {"RAlt", 0x38, true, SDL_SCANCODE_RALT, "AltRight", 0, 0},
    {"Home", 0x47, true, SDL_SCANCODE_HOME, "Home", 0, 0},
    {"Up", 0x48, true, SDL_SCANCODE_UP, "ArrowUp", 0, 0},
    {"PgUp", 0x49, true, SDL_SCANCODE_PAGEUP, "PageUp", 0, 0},
    {"Left", 0x4B, true, SDL_SCANCODE_LEFT, "ArrowLeft", 0, 0},
    {"Right", 0x4D, true, SDL_SCANCODE_RIGHT, "ArrowRight", 0, 0},
    {"End", 0x4F, true, SDL_SCANCODE_END, "End", 0, 0},
    {"Down", 0x50, true, SDL_SCANCODE_DOWN, "ArrowDown", 0, 0},
    {"PgDn", 0x51, true, SDL_SCANCODE_PAGEDOWN, "PageDown", 0, 0},
    {"Ins", 0x52, true, SDL_SCANCODE_INSERT, "Insert", 0, 0},
    {"Del", 0x53, true, SDL_SCANCODE_DELETE, "Delete", 0, 0},
    {"LWin", 0x5B, true, SDL_SCANCODE_LGUI, "MetaLeft", 0, 0},
    {"RWin", 0x5C, true, SDL_SCANCODE_RGUI, "MetaRight", 0, 0},
    {"Menu", 0x5D, true, SDL_SCANCODE_APPLICATION, "ContextMenu", 0, 0},
    // Pause has no code of its own: its whole sequence goes on the press.
    {"Pause", pause_code, false, SDL_SCANCODE_PAUSE, "Pause", 0, 0},
};

// Letter case is ignored, so a script may write "pgup" or "PgUp" for the same key.
bool same_name(std::string_view a, std::string_view b) { return ascii::iequal(a, b); }

// The name has to be one in the table, since the lookup's pointer is dereferenced without a test.
// The shift answer is dropped: the names asked for here are longer than one character, and such
// names leave it false.
const KeyDef& named(const char* name) {
    bool shift;
    return *key_by_name(name, &shift);
}

}  // namespace

// The table itself, not a copy: it is constant and lives as long as the program, so pointers and
// references to its entries can be kept.
const std::vector<KeyDef>& key_table() { return keys; }

// Tells apart keys that share a make code: F11 and Hangul are both 0x57 but have different host
// codes.
const KeyDef* key_by_host(SDL_Scancode sc) {
    for (const KeyDef& k : keys)
        if (k.host == sc) return &k;
    return nullptr;
}

// The code must match in full and in case: "KeyA" is found, "keya" gives null.
const KeyDef* key_by_dom(std::string_view code) {
    for (const KeyDef& k : keys)
        if (code == k.dom) return &k;
    return nullptr;
}

// Finds the key that types c and whether Shift must be held with it. For '?' the first pass finds
// nothing, the second stops at the "/" key and sets shift to true. Keypad keys carry no characters
// in the table, so '7' gives the key of the main row.
const KeyDef* key_by_char(char c, bool* shift) {
    *shift = false;
    // Zero in the table marks a key that types nothing; without this test a zero would match the
    // first such entry, Esc.
    if (c == 0) return nullptr;
    // Unshifted characters go first, which settles the space: it stands in both columns of its key
    // and is found here without Shift.
    for (const KeyDef& k : keys)
        if (k.plain == c) return &k;
    for (const KeyDef& k : keys)
        if (k.shifted == c) {
            *shift = true;
            return &k;
        }
    return nullptr;
}

// A name of one character is taken as that character, so "!" gives the "1" key with shift set; a
// longer one is compared with the table's names and leaves shift false.
const KeyDef* key_by_name(std::string_view name, bool* shift) {
    *shift = false;
    if (name.size() == 1) {
        char c = name[0];
        // Folding the case makes "A" mean the key itself, as "a" does: it is found among the
        // unshifted characters and shift stays false.
        c = ascii::lower(c);
        // Space and tab are refused as names of one character; their keys go by "Space" and "Tab".
        return c == ' ' || c == '\t' ? nullptr : key_by_char(c, shift);
    }
    for (const KeyDef& k : keys)
        if (same_name(k.name, name)) return &k;
    return nullptr;
}

// Appends to out and keeps what is there, so several keys can be gathered into one sequence.
void key_bytes(const KeyDef& k, bool make, std::vector<uint8_t>* out) {
    if (k.code == pause_code) {
        // As a keyboard sends it: Ctrl and NumLock behind 0xE1, made and
        // broken at once, and nothing when the key is let go.
        if (make) out->insert(out->end(), {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
        // Returns for the release too, so pause_code itself is not sent as a byte.
        return;
    }
    // The prefix goes before the release as well as the press: Left gives E0 4B when pressed and
    // E0 CB when let go. Without it the same code would be the keypad's 4.
    if (k.e0) out->push_back(0xE0);
    out->push_back(make ? k.code : uint8_t(k.code | 0x80));
}

const KeyDef& key_shift() {
    // Looked up at the first call only; the reference stays good because the table does not
    // change.
    static const KeyDef& k = named("Shift");
    return k;
}
const KeyDef& key_ctrl() {
    static const KeyDef& k = named("Ctrl");
    return k;
}
const KeyDef& key_alt() {
    static const KeyDef& k = named("Alt");
    return k;
}

// Appends the press to out and returns what the front-end itself has to do, if anything.
HostKeys::Action HostKeys::key_down(SDL_Scancode sc, bool repeat, std::vector<uint8_t>* out) {
    // F12 is kept for the screenshot although the table has it. It is not put in down_, so its
    // release sends nothing either, and holding it down takes one screenshot, not a series.
    if (sc == SDL_SCANCODE_F12) return repeat ? Action::none : Action::screenshot;
    const KeyDef* k = key_by_host(sc);
    // Only keys in the table get past here into down_; key_up relies on that.
    if (!k) return Action::none;
    // A repeat of a key pressed before we had the focus counts as its press.
    if (!is_down(sc)) down_.push_back(sc);
    // Sent for repeats too: a held key gives its make code again and again but has one entry in
    // down_, and so one release.
    key_bytes(*k, true, out);
    return Action::none;
}

void HostKeys::key_up(SDL_Scancode sc, std::vector<uint8_t>* out) {
    auto it = std::find(down_.begin(), down_.end(), sc);
    // Released after a focus loss already sent its break: nothing more.
    if (it == down_.end()) return;
    // Taken out first, so a second release of the same key finds nothing and sends nothing.
    down_.erase(it);
    // The lookup cannot give null here, as key_down records only keys it found in the table.
    key_bytes(*key_by_host(sc), false, out);
}

// Lets go of the held keys, the last pressed first. The loop ends because key_up removes the entry
// it is given, even for Pause, whose release adds no bytes.
void HostKeys::release_all(std::vector<uint8_t>* out) {
    while (!down_.empty()) key_up(down_.back(), out);
}

// A linear search is enough, as down_ holds just the keys held at the moment.
bool HostKeys::is_down(SDL_Scancode sc) const {
    return std::find(down_.begin(), down_.end(), sc) != down_.end();
}

}  // namespace front
