// The window's host keys as set-1 bytes, and the key-down set behind them.
#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "keymap.h"

using front::HostKeys;
using Bytes = std::vector<uint8_t>;

namespace {

// Sends one key-down through a fresh buffer, so the result holds this event's bytes alone. It also
// expects Action::none, so the first press of F12, which answers screenshot, has to call key_down
// directly.
Bytes press(HostKeys& k, SDL_Scancode sc, bool repeat = false) {
    Bytes out;
    EXPECT_EQ(k.key_down(sc, repeat, &out), HostKeys::Action::none);
    return out;
}

// An empty result means the key-up sent nothing: the key was not down, or it has no break, as with
// Pause.
Bytes release(HostKeys& k, SDL_Scancode sc) {
    Bytes out;
    k.key_up(sc, &out);
    return out;
}

}  // namespace

// A break is the make code with bit 7 set, so A gives 0x1E, then 0x9E. Grey keys put 0xE0 before
// both: Up gives E0 48, then E0 C8. Pause sends its whole sequence on the press, break bytes
// included, and nothing on release.
TEST(HostKeys, PressAndReleaseByPosition) {
    const struct {
        SDL_Scancode sc;
        Bytes make, brk;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, {0x01}, {0x81}},
        {SDL_SCANCODE_1, {0x02}, {0x82}},
        {SDL_SCANCODE_0, {0x0B}, {0x8B}},
        {SDL_SCANCODE_BACKSPACE, {0x0E}, {0x8E}},
        {SDL_SCANCODE_TAB, {0x0F}, {0x8F}},
        {SDL_SCANCODE_Q, {0x10}, {0x90}},
        {SDL_SCANCODE_RETURN, {0x1C}, {0x9C}},
        {SDL_SCANCODE_LCTRL, {0x1D}, {0x9D}},
        {SDL_SCANCODE_A, {0x1E}, {0x9E}},
        {SDL_SCANCODE_D, {0x20}, {0xA0}},
        {SDL_SCANCODE_GRAVE, {0x29}, {0xA9}},
        {SDL_SCANCODE_LSHIFT, {0x2A}, {0xAA}},
        {SDL_SCANCODE_BACKSLASH, {0x2B}, {0xAB}},
        {SDL_SCANCODE_X, {0x2D}, {0xAD}},
        {SDL_SCANCODE_M, {0x32}, {0xB2}},
        {SDL_SCANCODE_SLASH, {0x35}, {0xB5}},
        {SDL_SCANCODE_RSHIFT, {0x36}, {0xB6}},
        {SDL_SCANCODE_LALT, {0x38}, {0xB8}},
        {SDL_SCANCODE_SPACE, {0x39}, {0xB9}},
        {SDL_SCANCODE_CAPSLOCK, {0x3A}, {0xBA}},
        {SDL_SCANCODE_F1, {0x3B}, {0xBB}},
        {SDL_SCANCODE_PAUSE, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
        {SDL_SCANCODE_F10, {0x44}, {0xC4}},
        {SDL_SCANCODE_KP_7, {0x47}, {0xC7}},
        {SDL_SCANCODE_KP_PERIOD, {0x53}, {0xD3}},
        {SDL_SCANCODE_F11, {0x57}, {0xD7}},
        // The Hangul/English key is the Hangul/Latin toggle, no prefix.
        {SDL_SCANCODE_LANG1, {0x57}, {0xD7}},
        // Grey keys.
        {SDL_SCANCODE_UP, {0xE0, 0x48}, {0xE0, 0xC8}},
        {SDL_SCANCODE_DOWN, {0xE0, 0x50}, {0xE0, 0xD0}},
        {SDL_SCANCODE_LEFT, {0xE0, 0x4B}, {0xE0, 0xCB}},
        {SDL_SCANCODE_RIGHT, {0xE0, 0x4D}, {0xE0, 0xCD}},
        {SDL_SCANCODE_HOME, {0xE0, 0x47}, {0xE0, 0xC7}},
        {SDL_SCANCODE_END, {0xE0, 0x4F}, {0xE0, 0xCF}},
        {SDL_SCANCODE_PAGEUP, {0xE0, 0x49}, {0xE0, 0xC9}},
        {SDL_SCANCODE_PAGEDOWN, {0xE0, 0x51}, {0xE0, 0xD1}},
        {SDL_SCANCODE_INSERT, {0xE0, 0x52}, {0xE0, 0xD2}},
        {SDL_SCANCODE_DELETE, {0xE0, 0x53}, {0xE0, 0xD3}},
        {SDL_SCANCODE_RCTRL, {0xE0, 0x1D}, {0xE0, 0x9D}},
        // Right Alt stays Alt (a Korean layout may call it Hangul).
        {SDL_SCANCODE_RALT, {0xE0, 0x38}, {0xE0, 0xB8}},
        {SDL_SCANCODE_KP_ENTER, {0xE0, 0x1C}, {0xE0, 0x9C}},
        {SDL_SCANCODE_KP_DIVIDE, {0xE0, 0x35}, {0xE0, 0xB5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.sc));
        // A new HostKeys for each case, so the count of 0 at the end speaks for this key alone.
        HostKeys k;
        EXPECT_EQ(press(k, c.sc), c.make);
        // Pause must be down here too, though its release will send nothing.
        EXPECT_TRUE(k.is_down(c.sc));
        EXPECT_EQ(release(k, c.sc), c.brk);
        EXPECT_EQ(k.down_count(), 0u);
    }
}

// Relies on set insertion reporting false in .second for a duplicate, so the entry that repeats an
// earlier one is the one named.
TEST(HostKeys, TableHasOneEntryPerHostKeyAndPerCode) {
    std::set<SDL_Scancode> hosts;
    std::set<std::pair<bool, uint8_t>> codes;
    for (const front::KeyDef& d : front::key_table()) {
        EXPECT_TRUE(hosts.insert(d.host).second) << d.name;
        // Pause sends a sequence and not one code, so only its host key is checked.
        if (d.code == front::pause_code) continue;
        // Bit 7 has to stay free, since it tells a break from a make.
        EXPECT_LT(d.code, 0x80) << d.name;
        // F11 and the Hangul key share 0x57 on purpose.
        if (d.host != SDL_SCANCODE_LANG1) {
            // The prefix is part of the identity: keypad 7 is 47 and Home is E0 47, and the two do
            // not clash.
            EXPECT_TRUE(codes.insert({d.e0, d.code}).second) << d.name;
        }
    }
}

TEST(HostKeys, RepeatSendsMakeCodesAndOneBreak) {
    HostKeys k;
    Bytes all;
    // The first press, then two auto-repeats by the host.
    for (bool repeat : {false, true, true}) {
        Bytes b = press(k, SDL_SCANCODE_RIGHT, repeat);
        all.insert(all.end(), b.begin(), b.end());
    }
    Bytes b = release(k, SDL_SCANCODE_RIGHT);
    all.insert(all.end(), b.begin(), b.end());
    EXPECT_EQ(all, (Bytes{0xE0, 0x4D, 0xE0, 0x4D, 0xE0, 0x4D, 0xE0, 0xCD}));
    // The first release took the key out of the down set, so there is no break left to send.
    EXPECT_EQ(release(k, SDL_SCANCODE_RIGHT), Bytes{}) << "a second release";
}

// X is released beforehand and must not show up in the result. The other three come out in the
// reverse order of their presses: right Ctrl (E0 9D), D (A0), left Alt (B8).
TEST(HostKeys, FocusLossReleasesEveryKeyStillDown) {
    HostKeys k;
    press(k, SDL_SCANCODE_LALT);
    press(k, SDL_SCANCODE_D);
    press(k, SDL_SCANCODE_RCTRL);
    press(k, SDL_SCANCODE_X);
    release(k, SDL_SCANCODE_X);
    Bytes out;
    k.release_all(&out);
    EXPECT_EQ(out, (Bytes{0xE0, 0x9D, 0xA0, 0xB8}));
    EXPECT_EQ(k.down_count(), 0u);
    // The host's own release, when the focus comes back, adds nothing.
    EXPECT_EQ(release(k, SDL_SCANCODE_LALT), Bytes{});
    // A key still held when the focus returns repeats: it is down again.
    EXPECT_EQ(press(k, SDL_SCANCODE_D, true), Bytes{0x20});
    // The repeat put D back in the down set, so its release sends a break again.
    EXPECT_EQ(release(k, SDL_SCANCODE_D), Bytes{0xA0});
}

TEST(HostKeys, F12AndUnknownKeysNeverReachTheProgram) {
    HostKeys k;
    Bytes out;
    EXPECT_EQ(k.key_down(SDL_SCANCODE_F12, false, &out), HostKeys::Action::screenshot);
    EXPECT_EQ(k.key_down(SDL_SCANCODE_F12, true, &out), HostKeys::Action::none) << "no shot per repeat";
    k.key_up(SDL_SCANCODE_F12, &out);
    EXPECT_EQ(k.key_down(SDL_SCANCODE_VOLUMEUP, false, &out), HostKeys::Action::none);
    k.key_up(SDL_SCANCODE_VOLUMEUP, &out);
    k.release_all(&out);
    // Every call above appended to the same buffer, so this one check covers presses, repeat,
    // releases and release_all.
    EXPECT_EQ(out, Bytes{});
}

TEST(KeyTable, TheReadmeNamesEveryScriptKey) {
    std::ifstream f(GLYPHED_SOURCE_DIR "/README.md");
    std::string readme((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // A file that fails to open reads as an empty string; stopping here avoids a failure for every
    // key in the table.
    ASSERT_FALSE(readme.empty());
    // Runs of numbered keys are given by their ends ("`F1` to `F12`").
    auto in_run = [&](const std::string& name) {
        // F5 has a digit after "F", so the README must hold "`F1` to `F12`"; KP7 looks for "`KP0`
        // to `KP9`" in the same way.
        for (const char* run : {"F", "KP"}) {
            std::string p = run;
            if (name.size() > p.size() && name.starts_with(p) &&
                std::isdigit(static_cast<unsigned char>(name[p.size()])))
                return readme.find("`" + p + (p == "F" ? "1` to `F12`" : "0` to `KP9`")) != std::string::npos;
        }
        // A name with no digit after the prefix belongs to no run and must be quoted by itself.
        return false;
    };
    for (const front::KeyDef& k : front::key_table()) {
        std::string name = k.name;
        if (name.size() == 1) continue;  // a character names its own key
        EXPECT_TRUE(readme.find("`" + name + "`") != std::string::npos || in_run(name)) << name;
    }
    // Only there to fill the out argument; the test never reads it.
    bool shift;
    EXPECT_EQ(front::key_by_name("Escape", &shift), nullptr) << "the README says Esc";
}
