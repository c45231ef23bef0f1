// Keys of a PC keyboard in scan code set 1: one table gives each key its
// make code, whether it is a grey key behind an 0xE0 prefix, its script name,
// the characters it types on a US layout and the host key in the same place.
#pragma once

// The key positions only: no SDL library needed (the browser build finds the
// same header in emscripten's own).
#if __has_include(<SDL2/SDL_scancode.h>)
#include <SDL2/SDL_scancode.h>
#else
#include <SDL_scancode.h>
#endif

#include <cstdint>
#include <string_view>
#include <vector>

namespace front {

struct KeyDef {
    const char* name;   // script name; a character key is named by its character
    uint8_t code;       // make code; the break code is code | 0x80
    bool e0;            // sent behind an 0xE0 prefix
    SDL_Scancode host;  // the host key at the same position
    const char* dom;    // the browser's KeyboardEvent.code of that position
    char plain;         // what it types on a US layout, 0 for none
    char shifted;       // ... with Shift
};

// Every key there is a name for (PrintScreen, with its odd multi-byte
// sequence, is left out). Pause is the one entry whose code is pause_code,
// its sequence's first byte.
constexpr uint8_t pause_code = 0xE1;
const std::vector<KeyDef>& key_table();

const KeyDef* key_by_host(SDL_Scancode sc);
const KeyDef* key_by_dom(std::string_view code);  // "KeyA", "AltRight", ...
// A named key (case-insensitive) or a single character. A character that is
// a key's shifted one (! or ?) sets *shift; a letter names its key in either
// case without Shift.
const KeyDef* key_by_name(std::string_view name, bool* shift);
// The key that types c on a US layout, with *shift when Shift is needed.
const KeyDef* key_by_char(char c, bool* shift);

// Appends the key's make (or break) bytes.
void key_bytes(const KeyDef& k, bool make, std::vector<uint8_t>* out);

const KeyDef& key_shift();  // left Shift, the one chords and typing hold
const KeyDef& key_ctrl();
const KeyDef& key_alt();

// Host key presses into scan-code bytes for the machine. It remembers which
// keys are down so that each release gets its break once and a lost focus can
// release everything still held.
class HostKeys {
  public:
    enum class Action { none, screenshot };
    // A press or the host's auto-repeat: the make code again. F12 takes a
    // screenshot instead and never reaches the program.
    Action key_down(SDL_Scancode sc, bool repeat, std::vector<uint8_t>* out);
    void key_up(SDL_Scancode sc, std::vector<uint8_t>* out);
    // Break codes for every key still down, latest first.
    void release_all(std::vector<uint8_t>* out);
    bool is_down(SDL_Scancode sc) const;
    size_t down_count() const { return down_.size(); }

  private:
    std::vector<SDL_Scancode> down_;
};

}  // namespace front
