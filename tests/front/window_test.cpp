// The window front-end on SDL's dummy video driver: host events pushed into
// its queue while a small program runs must reach the program as set-1 bytes,
// F12 must become a screenshot, and closing the window must end the program
// through dos_exit(1).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "changed.h"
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
    // Without a clash the name is the second's stamp. With the plain name
    // and its -2 taken for this second and the next few, whichever second
    // the call lands in, it must go on to -3.
    auto stamp = [](std::time_t t) {
        std::tm tm{};
        localtime_r(&t, &tm);
        char s[32];
        std::strftime(s, sizeof s, "glyphed-%Y%m%d-%H%M%S", &tm);
        return std::string(s);
    };
    auto touch = [](const std::string& name) { std::fclose(std::fopen(name.c_str(), "w")); };
    auto landed = [&](const std::string& name, std::time_t from, std::time_t to, const char* tail) {
        for (std::time_t t = from; t <= to; ++t)
            if (name == stamp(t) + tail) return true;
        return false;
    };
    std::time_t t0 = std::time(nullptr);
    std::string plain = front::screenshot_name();
    EXPECT_TRUE(landed(plain, t0, std::time(nullptr), ".png")) << plain;

    t0 = std::time(nullptr);
    for (std::time_t t = t0; t <= t0 + 5; ++t) {
        touch(stamp(t) + ".png");
        touch(stamp(t) + "-2.png");
    }
    const std::string name = front::screenshot_name();
    const std::time_t t1 = std::time(nullptr);
    ASSERT_LE(t1, t0 + 5) << "the set-up took too long to tell";
    EXPECT_TRUE(landed(name, t0, t1, "-3.png")) << name;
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

TEST(WindowPlacement, LargestScaleThatFitsOrTheOneAskedOnScreen) {
    const struct {
        SDL_Rect usable;
        int scale;
        front::Placement want;
    } cases[] = {
        {{0, 0, 1400, 1000}, 0, {2, 60, 100, 1280, 800}},
        {{0, 0, 2000, 1300}, 0, {3, 40, 50, 1920, 1200}},
        {{0, 0, 1920, 1200}, 0, {3, 0, 0, 1920, 1200}},  // exactly
        {{0, 0, 1919, 1200}, 0, {2, 319, 200, 1280, 800}},
        {{0, 0, 800, 600}, 0, {1, 80, 100, 640, 400}},
        {{0, 0, 600, 300}, 0, {1, 0, 0, 640, 400}},             // smaller than one: scale 1, from the corner
        {{0, 27, 1400, 973}, 0, {2, 60, 113, 1280, 800}},       // below a panel
        {{1400, 0, 1400, 1000}, 0, {2, 1460, 100, 1280, 800}},  // a second display
        {{0, 0, 1400, 1000}, 3, {3, 0, 0, 1920, 1200}},         // too big: its corner on the screen
        {{0, 27, 1400, 973}, 3, {3, 0, 27, 1920, 1200}},
        {{0, 0, 1400, 1000}, 1, {1, 380, 300, 640, 400}},
    };
    for (const auto& c : cases) {
        front::Placement p = front::place_window(&c.usable, c.scale);
        EXPECT_EQ((std::vector<int>{p.scale, p.x, p.y, p.w, p.h}),
                  (std::vector<int>{c.want.scale, c.want.x, c.want.y, c.want.w, c.want.h}))
            << c.usable.w << "x" << c.usable.h << "+" << c.usable.x << "+" << c.usable.y << " scale "
            << c.scale;
    }
}

TEST(WindowIdle, WaitsForTheNextTickOnlyWhileTheProgramReadsTheClock) {
    // Not read for a second: nothing the program does depends on time, so
    // only an event ends the wait (or the longest wait).
    EXPECT_EQ(front::idle_wait_ms(0, -1e9), front::idle_wait_max_ms);
    EXPECT_EQ(front::idle_wait_ms(5000, 3999), front::idle_wait_max_ms);
    // Read lately: until just past the next tick, when it may see a change.
    const double tick = 1000 / 18.2;
    for (double now : {5000.0, 10 * tick, 11 * tick - 0.5, 11 * tick + 0.01}) {
        double next = (std::floor(now / tick) + 1) * tick;
        int ms = front::idle_wait_ms(now, now - 10);
        EXPECT_GE(now + ms, next) << now;
        EXPECT_LE(now + ms, next + 2) << now;
    }
    // A tick to wake at (the cursor's next blink): until just past it,
    // ticks between or not, and never past the longest wait.
    for (double wake : {5000 + 6 * tick, 5000 + 0.2, 4990.0}) {
        int ms = front::idle_wait_ms(5000, 4990, wake);
        EXPECT_GE(5000 + ms, wake) << wake;
        EXPECT_LE(5000 + ms, std::max(wake, 5000.0) + 2) << wake;
    }
    EXPECT_EQ(front::idle_wait_ms(0, 0, 1e7), front::idle_wait_max_ms);
}

// Against a plain model: the box around every pixel that differs, for
// changes at the edges, inside one byte, across lines, and none at all; what
// was shown becomes the new screen, lines that are gone (null) dark.
TEST(ChangedRect, IsTheBoxAroundEveryChangedPixel) {
    std::vector<uint8_t> was(front::screen_lines_size), now, shown;
    uint32_t seed = 7;
    auto rnd = [&seed] { return seed = seed * 1103515245 + 12345, seed >> 8; };
    for (uint8_t& b : was) b = uint8_t(rnd());
    auto flip = [&now](int x, int y) { now[size_t(y) * pc::screen_line_bytes + x / 8] ^= uint8_t(0x80 >> (x % 8)); };
    for (int round = 0; round < 300; ++round) {
        now = was;
        int n = round % 6;  // 0: nothing changes
        for (int i = 0; i < n; ++i) {
            int x = int(rnd() % pc::screen_w), y = int(rnd() % pc::screen_h);
            if (round % 5 == 1) x = i % 2 ? pc::screen_w - 1 : 0;
            if (round % 7 == 2) y = i % 2 ? pc::screen_h - 1 : 0;
            if (round % 11 == 3) x = 8 * (x / 8) + i % 3;  // within one byte
            flip(x, y);
        }
        int gone = round % 13 == 4 ? int(rnd() % pc::screen_h) : -1;
        if (gone >= 0) std::fill_n(now.begin() + gone * pc::screen_line_bytes, pc::screen_line_bytes, 0);
        int x0 = pc::screen_w, y0 = pc::screen_h, x1 = -1, y1 = -1;
        for (int y = 0; y < pc::screen_h; ++y)
            for (int x = 0; x < pc::screen_w; ++x)
                if (front::lit(now.data(), x, y) != front::lit(was.data(), x, y)) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        front::Changed c{};
        shown = was;
        auto line = [&](int y) -> const uint8_t* {
            return y == gone ? nullptr : now.data() + size_t(y) * pc::screen_line_bytes;
        };
        bool any = front::take_changed(line, shown.data(), &c);
        ASSERT_EQ(any, x1 >= 0) << "round " << round;
        ASSERT_EQ(shown, now) << "round " << round;
        was = now;
        if (!any) continue;
        EXPECT_EQ(c.x, x0) << "round " << round;
        EXPECT_EQ(c.y, y0) << "round " << round;
        EXPECT_EQ(c.w, x1 - x0 + 1) << "round " << round;
        EXPECT_EQ(c.h, y1 - y0 + 1) << "round " << round;
    }
}
