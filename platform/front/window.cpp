#include "window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <vector>

#include "keymap.h"

namespace front {

std::string screenshot_name() {
    char stamp[32];
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(stamp, sizeof stamp, "glyphed-%Y%m%d-%H%M%S", &tm);
    std::string name = std::string(stamp) + ".png";
    for (int n = 2; std::filesystem::exists(name); ++n)
        name = std::string(stamp) + "-" + std::to_string(n) + ".png";
    return name;
}

namespace {

class Window : public pc::Frontend {
  public:
    Window(const WindowOptions& opt, std::ostream& err) : opt_(opt), err_(err) {}

    ~Window() {
        if (tex_) SDL_DestroyTexture(tex_);
        if (ren_) SDL_DestroyRenderer(ren_);
        if (win_) SDL_DestroyWindow(win_);
    }

    bool open(std::string* why) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        win_ = SDL_CreateWindow("glyphed", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                pc::screen_w * opt_.scale, pc::screen_h * opt_.scale, 0);
        if (win_) ren_ = SDL_CreateRenderer(win_, -1, 0);
        if (ren_)
            tex_ = SDL_CreateTexture(ren_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     pc::screen_w, pc::screen_h);
        if (!tex_) {
            *why = SDL_GetError();
            return false;
        }
        // Keys go to the machine as they are, never through an input method.
        SDL_StopTextInput();
        shown_.assign(size_t(pc::screen_w) * pc::screen_h, 0);
        bitmap_ = shown_;
        pixels_.assign(shown_.size(), 0xFF000000);
        upload();
        render();
        return true;
    }

    void poll(pc::Poll kind) override {
        // Clock reads and key peeks come in bursts, and a wait for a key is
        // followed by wait_input: pumping the host's events a few hundred
        // times a second is plenty for them.
        uint64_t now = SDL_GetTicks64();
        if (kind != pc::Poll::idle && now - last_pump_ < 4) return;
        last_pump_ = now;
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) handle(ev);
        present();
    }

    void wait_input(int ms) override {
        present();
        SDL_Event ev;
        if (SDL_WaitEventTimeout(&ev, ms)) {
            handle(ev);
            while (SDL_PollEvent(&ev)) handle(ev);
        }
    }

    void title(const std::string& text) override { SDL_SetWindowTitle(win_, text.c_str()); }

  private:
    void handle(const SDL_Event& ev) {
        std::vector<uint8_t> bytes;
        switch (ev.type) {
        // Through the program's own exit path: the handlers keep a changed
        // set, restore the text mode and remove the keyboard hook.
        case SDL_QUIT: pc::request_end(); break;
        case SDL_KEYDOWN:
            if (keys_.key_down(ev.key.keysym.scancode, ev.key.repeat != 0, &bytes) ==
                HostKeys::Action::screenshot)
                screenshot();
            break;
        case SDL_KEYUP: keys_.key_up(ev.key.keysym.scancode, &bytes); break;
        case SDL_WINDOWEVENT:
            // A key released in another window would stay down for the
            // program: a stuck Alt turns a later X into Alt+X.
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) keys_.release_all(&bytes);
            if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) render();
            break;
        }
        for (uint8_t b : bytes) pc::kbd_send(b);
    }

    void present() {
        uint64_t gen = pc::screen_generation();
        if (gen == shown_gen_) return;
        shown_gen_ = gen;
        pc::screen_bitmap(bitmap_.data());
        if (bitmap_ == shown_) return;
        shown_.swap(bitmap_);
        upload();
        render();
    }

    void upload() {
        uint32_t ink = 0xFF000000 | pc::phosphor_rgb(opt_.phosphor);
        for (size_t i = 0; i < shown_.size(); ++i) pixels_[i] = shown_[i] ? ink : 0xFF000000;
        SDL_UpdateTexture(tex_, nullptr, pixels_.data(), pc::screen_w * 4);
    }

    void render() {
        SDL_RenderClear(ren_);
        SDL_RenderCopy(ren_, tex_, nullptr, nullptr);
        SDL_RenderPresent(ren_);
    }

    void screenshot() {
        std::string name = screenshot_name();
        std::vector<uint8_t> bitmap(size_t(pc::screen_w) * pc::screen_h);
        pc::screen_bitmap(bitmap.data());
        if (pc::write_png(name, bitmap.data(), opt_.phosphor))
            err_ << "glyphed: screenshot " << name << "\n";
        else
            err_ << "glyphed: cannot write " << name << "\n";
    }

    const WindowOptions& opt_;
    std::ostream& err_;
    SDL_Window* win_ = nullptr;
    SDL_Renderer* ren_ = nullptr;
    SDL_Texture* tex_ = nullptr;
    HostKeys keys_;
    uint64_t last_pump_ = 0;
    uint64_t shown_gen_ = ~uint64_t(0);
    std::vector<uint8_t> shown_, bitmap_;
    std::vector<uint32_t> pixels_;
};

// Without a display SDL would fall back to drawing off screen, which is no
// window at all; a driver named in SDL_VIDEODRIVER is taken as asked (the
// tests run the window on the dummy one).
bool display_available() {
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("SDL_VIDEODRIVER");
}

bool invisible_driver(const char* name) {
    return !name || std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0;
}

}  // namespace

int run_window(const WindowOptions& opt, int (*program)(void), std::ostream& err) {
    const char* why = nullptr;
    if (!display_available())
        why = "none set";
    else if (SDL_Init(SDL_INIT_VIDEO) != 0)
        why = SDL_GetError();
    else if (!std::getenv("SDL_VIDEODRIVER") && invisible_driver(SDL_GetCurrentVideoDriver())) {
        SDL_Quit();
        why = "none found";
    }
    if (why) {
        err << "glyphed: no display to open a window on (" << why
            << "); run without one: glyphed --headless --script FILE\n";
        return exit_no_display;
    }
    int code;
    {
        Window w(opt, err);
        std::string why;
        if (!w.open(&why)) {
            err << "glyphed: cannot open a window (" << why
                << "); run without one: glyphed --headless --script FILE\n";
            code = exit_no_display;
        } else {
            pc::Config cfg = opt.config;
            cfg.clock = pc::ClockMode::host;
            pc::reset(cfg);
            pc::set_frontend(&w);
            try {
                code = pc::run(program);
            } catch (...) {
                pc::set_frontend(nullptr);
                throw;
            }
            pc::set_frontend(nullptr);
        }
    }
    SDL_Quit();
    return code;
}

}  // namespace front
