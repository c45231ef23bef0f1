// The keyboard-input tests' machine: one per process with the library
// started and the five fonts loaded, a typist that feeds scan codes the way
// a keyboard would (the next key only once the program waits for one, Shift
// held until the key has been read), and the input layer's globals put back
// to their defaults, and the screen as pixels. No test framework here: the
// fuzz target uses it too.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "hangul.h"
#include "library_defaults.h"
#include "library_start.h"
#include "machine.h"

namespace intest {

// ---- Keys as scan codes (set 1, US layout) ------------------------------------

struct CharKey {
    char plain, shifted;
    uint8_t code;
};
inline constexpr CharKey char_keys[] = {
    {'1', '!', 0x02}, {'2', '@', 0x03},  {'3', '#', 0x04}, {'4', '$', 0x05}, {'5', '%', 0x06},
    {'6', '^', 0x07}, {'7', '&', 0x08},  {'8', '*', 0x09}, {'9', '(', 0x0A}, {'0', ')', 0x0B},
    {'-', '_', 0x0C}, {'=', '+', 0x0D},  {'q', 'Q', 0x10}, {'w', 'W', 0x11}, {'e', 'E', 0x12},
    {'r', 'R', 0x13}, {'t', 'T', 0x14},  {'y', 'Y', 0x15}, {'u', 'U', 0x16}, {'i', 'I', 0x17},
    {'o', 'O', 0x18}, {'p', 'P', 0x19},  {'[', '{', 0x1A}, {']', '}', 0x1B}, {'a', 'A', 0x1E},
    {'s', 'S', 0x1F}, {'d', 'D', 0x20},  {'f', 'F', 0x21}, {'g', 'G', 0x22}, {'h', 'H', 0x23},
    {'j', 'J', 0x24}, {'k', 'K', 0x25},  {'l', 'L', 0x26}, {';', ':', 0x27}, {'\'', '"', 0x28},
    {'`', '~', 0x29}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F}, {'b', 'B', 0x30},  {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34}, {'/', '?', 0x35},  {' ', 0, 0x39}};

struct NamedKey {
    const char* name;
    uint8_t code;
    bool e0, shift, ctrl;
};
// Named keys in a key string: {Enter}, {^Left} (with Ctrl), {S-Space} ...
inline constexpr NamedKey named_keys[] = {
    {"Enter", 0x1C, false, false, false}, {"Esc", 0x01, false, false, false},
    {"BS", 0x0E, false, false, false},    {"Tab", 0x0F, false, false, false},
    {"Left", 0x4B, true, false, false},   {"Right", 0x4D, true, false, false},
    {"Home", 0x47, true, false, false},   {"End", 0x4F, true, false, false},
    {"Ins", 0x52, true, false, false},    {"Del", 0x53, true, false, false},
    {"Up", 0x48, true, false, false},     {"F1", 0x3B, false, false, false},
    {"F11", 0x57, false, false, false},   {"S-Space", 0x39, false, true, false},
    {"^Left", 0x4B, true, false, true},   {"^Right", 0x4D, true, false, true},
    {"^T", 0x14, false, false, true},     {"^Y", 0x15, false, false, true},
    {"^Space", 0x39, false, false, true},
};

// Feeds one key at a time: its press when the program asks the BIOS for a
// key and finds none, its release at the next such ask, so the program reads
// the shift state while the key is still held, as with a typist.
struct Typist : pc::Frontend {
    std::deque<std::vector<uint8_t>> groups;
    int idle = 0;
    std::string unknown;  // keys of a key string that no key types

    void poll(pc::Poll kind) override {
        if (kind != pc::Poll::bios_key_wait) return;
        if (pc::kbd_pending() || pc::bios_keys_buffered()) return;
        if (groups.empty()) {
            if (++idle > 4000) throw pc::NoInput{};  // the program waits for good
            return;
        }
        idle = 0;
        for (uint8_t b : groups.front()) pc::kbd_send(b);
        groups.pop_front();
    }
    void wait_input(int) override {}

    void key(uint8_t code, bool e0, bool shift, bool ctrl) {
        std::vector<uint8_t> down, up;
        if (shift) down.push_back(SC_LSHIFT);
        if (ctrl) down.push_back(SC_CTRL);
        if (e0) down.push_back(0xE0);
        down.push_back(code);
        if (e0) up.push_back(0xE0);
        up.push_back(uint8_t(code | 0x80));
        if (ctrl) up.push_back(SC_CTRL | 0x80);
        if (shift) up.push_back(SC_LSHIFT | 0x80);
        groups.push_back(down);
        groups.push_back(up);
    }
    // Characters are typed by their key (Shift for upper case and the shifted
    // signs); {Name} is a named key.
    void type(const std::string& keys) {
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == '{') {
                size_t end = keys.find('}', i);
                std::string name = keys.substr(i + 1, end - i - 1);
                bool found = false;
                for (const NamedKey& k : named_keys)
                    if (name == k.name) {
                        key(k.code, k.e0, k.shift, k.ctrl);
                        found = true;
                    }
                if (!found) unknown += "{" + name + "}";
                i = end;
                continue;
            }
            bool found = false;
            for (const CharKey& k : char_keys)
                if (keys[i] == k.plain || (k.shifted && keys[i] == k.shifted)) {
                    key(k.code, false, keys[i] != k.plain, false);
                    found = true;
                    break;
                }
            if (!found) unknown += keys[i];
        }
    }
};

inline Typist typist;

// The default window as start-up left it, with the fonts: every test's
// window is set up from it.
inline window_t fonted;

inline void machine_once() {
    static bool done = false;
    if (done) return;
    done = true;
    libstart::boot();
    // the stand-in finds the five fonts by name, as the editor loads them
    libstart::load_editor_fonts();
    fonted = _defwin;
}

// The input layer's globals at their defaults.
inline void input_defaults() { libdefaults::restore_input(); }

// Lets go of every key still held (a key's release may still be queued, or a
// stalled test may have left one down) and drops the keys not read.
inline void settle() {
    for (const auto& g : typist.groups)
        for (uint8_t b : g)
            if (b & 0x80) pc::kbd_send(b);
    typist.groups.clear();
    typist.idle = 0;
    for (uint8_t b : {uint8_t(SC_LSHIFT | 0x80), uint8_t(SC_RSHIFT | 0x80), uint8_t(SC_CTRL | 0x80),
                      uint8_t(SC_ALT | 0x80)})
        pc::kbd_send(b);
    while (pc::kbd_pending()) pc::kbd_deliver();
    while (_bioskey(1)) _bioskey(0);
}

// A line edit's starting point: the machine up, the typist at the keyboard
// with nothing held, the input layer's defaults, the full-screen window with
// the fonts and normal attributes.
inline void fresh_input() {
    machine_once();
    pc::set_frontend(&typist);
    settle();
    input_defaults();
    _CW = &_defwin;
    hsetwindowpxy(_CW, 0, 0, _pxmax, _pymax, 15, 0, &fonted);
    hnormattr();
}

// ---- The screen -----------------------------------------------------------------

inline std::vector<uint8_t> screen() {
    std::vector<uint8_t> px(640 * 400);
    pc::screen_bitmap(px.data());
    return px;
}

inline std::vector<uint8_t> cut(const std::vector<uint8_t>& px, int x, int y, int w, int h) {
    std::vector<uint8_t> out;
    for (int r = y; r < y + h; ++r)
        for (int c = x; c < x + w; ++c) out.push_back(px[size_t(r) * 640 + size_t(c)]);
    return out;
}

// The pixels that `text` drawn at absolute (x, y) gives over `cells` cells,
// drawn on a scratch copy of the area (the screen is put back).
inline std::vector<uint8_t> rendered(int x, int y, const char* text, int cells, bool reverse = false) {
    int w = cells * 8;
    // a negative far corner would be a size: the far corner is absolute here
    std::vector<uint8_t> block(size_t(himagesize(-x, -y, x + w - 1, y + 15)));
    hgetimage(-x, -y, x + w - 1, y + 15, block.data());
    _hclrscr(int16_t(x), int16_t(y), int16_t(w), 16, 0);
    if (reverse) hsetreverse(1);
    hputspxy(int16_t(-x), int16_t(-y), text);
    if (reverse) hsetreverse(0);
    std::vector<uint8_t> px = cut(screen(), x, y, w, 16);
    hputimage(-x, -y, block.data());
    return px;
}

}  // namespace intest
