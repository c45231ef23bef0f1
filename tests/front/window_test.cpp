// The window front-end on SDL's dummy video driver: host events pushed into
// its queue while a small program runs must reach the program as set-1 bytes,
// F12 must become a screenshot, and closing the window must end the program
// through dos_exit(1).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "window.h"

using Bytes = std::vector<uint8_t>;

namespace {

Bytes got;
bool handler_ran;

void hook() {
    got.push_back(inportb(0x60));
    outportb(0x20, 0x20);
}

void note_exit() { handler_ran = true; }

void push_key(Uint32 type, SDL_Scancode sc, bool repeat = false) {
    SDL_Event ev{};
    ev.type = type;
    ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    ev.key.repeat = repeat;
    ev.key.keysym.scancode = sc;
    SDL_PushEvent(&ev);
}

void push_window(Uint8 what) {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = what;
    SDL_PushEvent(&ev);
}

// Plays the host's part in stages, each once the previous stage's bytes
// were all taken.
int host_events_program() {
    dos_atexit(note_exit);
    dos_setvect(9, hook);
    outportb(0x3B8, 0x0A);
    pokeb(0xB000, 0, 0xFF);
    for (int stage = 0; stage < 200; pc_idle()) {
        if (pc::kbd_pending()) continue;
        switch (stage++) {
        case 0:
            push_key(SDL_KEYDOWN, SDL_SCANCODE_LALT);
            push_key(SDL_KEYDOWN, SDL_SCANCODE_RIGHT);
            push_key(SDL_KEYDOWN, SDL_SCANCODE_RIGHT, true);
            push_key(SDL_KEYDOWN, SDL_SCANCODE_F12);
            push_key(SDL_KEYUP, SDL_SCANCODE_F12);
            break;
        case 1: push_window(SDL_WINDOWEVENT_FOCUS_LOST); break;
        case 2:
            push_key(SDL_KEYUP, SDL_SCANCODE_LALT);
            push_key(SDL_KEYDOWN, SDL_SCANCODE_LANG1);
            push_key(SDL_KEYUP, SDL_SCANCODE_LANG1);
            break;
        case 3: {
            SDL_Event ev{};
            ev.type = SDL_QUIT;
            SDL_PushEvent(&ev);
            break;
        }
        }
    }
    return 0;  // the window was not closed
}

class Window : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        dir = std::filesystem::temp_directory_path() / ("glyphed-window-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        std::filesystem::current_path(cwd);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir, cwd;
};

}  // namespace

TEST_F(Window, HostEventsReachTheProgramAndCloseEndsIt) {
    got.clear();
    handler_ran = false;
    std::ostringstream err;
    front::WindowOptions opt;
    opt.scale = 1;
    EXPECT_EQ(front::run_window(opt, host_events_program, err), 1);
    EXPECT_TRUE(handler_ran);
    EXPECT_EQ(got, (Bytes{0x38, 0xE0, 0x4D, 0xE0, 0x4D,  // Alt, Right and its repeat
                          0xE0, 0xCD, 0xB8,              // the focus loss lets both go
                          0x57, 0xD7}));                 // the Hangul key; Alt's own release adds nothing

    int shots = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        EXPECT_TRUE(name.starts_with("glyphed-") && name.ends_with(".png")) << name;
        ++shots;
    }
    EXPECT_EQ(shots, 1);
    EXPECT_NE(err.str().find("glyphed: screenshot glyphed-"), std::string::npos) << err.str();
}

TEST_F(Window, ScreenshotNamesDoNotClash) {
    std::string a = front::screenshot_name();
    EXPECT_TRUE(a.starts_with("glyphed-") && a.ends_with(".png")) << a;
    EXPECT_EQ(a.size(), std::string("glyphed-YYYYMMDD-HHMMSS.png").size()) << a;
    std::FILE* f = std::fopen(a.c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
    std::string b = front::screenshot_name();
    // Only a clash within the same second gets a suffix.
    if (b.substr(0, a.size() - 4) == a.substr(0, a.size() - 4)) {
        EXPECT_EQ(b, a.substr(0, a.size() - 4) + "-2.png");
    }
}

TEST_F(Window, NoDisplaySaysHowToRunHeadless) {
    unsetenv("SDL_VIDEODRIVER");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string d = display ? display : "", w = wayland ? wayland : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::ostringstream err;
    EXPECT_EQ(front::run_window(front::WindowOptions{}, host_events_program, err), front::exit_no_display);
    if (display) setenv("DISPLAY", d.c_str(), 1);
    if (wayland) setenv("WAYLAND_DISPLAY", w.c_str(), 1);
    std::string msg = err.str();
    EXPECT_NE(msg.find("--headless --script FILE"), std::string::npos) << msg;
    EXPECT_EQ(msg.find('\n'), msg.size() - 1) << "one line";
}
