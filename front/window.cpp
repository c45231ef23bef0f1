#include "window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <thread>
#include <vector>

#include "changed.h"
#include "keymap.h"

namespace front {

Placement place_window(const SDL_Rect* usable, int scale) {
    if (!usable) {
        int s = scale > 0 ? scale : 2;
        return {s, int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED), pc::screen_w * s,
                pc::screen_h * s};
    }
    if (scale <= 0) scale = std::max(1, std::min(usable->w / pc::screen_w, usable->h / pc::screen_h));
    Placement p{scale, 0, 0, pc::screen_w * scale, pc::screen_h * scale};
    // Centred where it fits; where it does not, its top-left corner (the
    // title bar, the first columns) stays on the screen.
    p.x = usable->x + std::max(0, (usable->w - p.w) / 2);
    p.y = usable->y + std::max(0, (usable->h - p.h) / 2);
    return p;
}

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
        if (x_gc_) XFreeGC(x_display_, x_gc_);
        if (frame_) SDL_FreeSurface(frame_);
        if (win_) SDL_DestroyWindow(win_);
    }

    bool open(std::string* why) {
        SDL_Rect usable{0, 0, 0, 0};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0 && SDL_GetDisplayBounds(0, &usable) != 0)
            usable = {0, 0, 0, 0};
        Placement p = place_window(usable.w > 0 ? &usable : nullptr, opt_.scale);
        // The window system's own shared-memory images where there are
        // any: a few changed cells then cost a few cells, where a texture
        // (in software, on a machine without a graphics card) redraws all.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        win_ = SDL_CreateWindow("glyphed", p.x, p.y, p.w, p.h, 0);
        // The screen as the monitor shows it, one pixel a dot; the window's
        // own surface gets the changed part of it, scaled.
        if (win_)
            frame_ =
                SDL_CreateRGBSurfaceWithFormat(0, pc::screen_w, pc::screen_h, 32, SDL_PIXELFORMAT_RGB888);
        if (!frame_) {
            *why = SDL_GetError();
            return false;
        }
        // Keys go to the machine as they are, never through an input method.
        SDL_StopTextInput();
        // The machine's mouse driver draws its own pointer.
        SDL_ShowCursor(SDL_DISABLE);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(win_, &info) && info.subsystem == SDL_SYSWM_X11)
        {
            x_display_ = info.info.x11.display;
            x_fd_ = ConnectionNumber(x_display_);
            x_window_ = info.info.x11.window;
            XWindowAttributes a;
            if (XGetWindowAttributes(x_display_, x_window_, &a)) {
                x_visual_ = a.visual;
                x_depth_ = a.depth;
                x_gc_ = XCreateGC(x_display_, x_window_, 0, nullptr);
            }
        }
        shown_.assign(screen_lines_size, 0);
        ink_ = pc::phosphor_rgb(opt_.phosphor);
        SDL_FillRect(frame_, nullptr, 0);
        return show({0, 0, pc::screen_w, pc::screen_h}, why);
    }

    void poll(pc::Poll kind) override {
        if (kind == pc::Poll::clock) last_clock_read_ms_ = pc::clock_ms();
        // Clock reads and key peeks come in bursts, and a wait for a key is
        // followed by wait_input: pumping the host's events a few hundred
        // times a second is plenty for them.
        if (SDL_GetTicks64() - last_pump_ < 4) return;
        pump();
        present();
    }

    // Until an event comes, or until the clock the program reads shows
    // another tick: between the two the program cannot see any difference,
    // so waiting longer than the frame it asked for costs it nothing.
    void wait_input(int) override {
        present();
        int ms = idle_wait_ms(pc::clock_ms(), last_clock_read_ms_, pc::idle_wake_ms());
        if (x_fd_ < 0) {
            SDL_Event ev;
            if (SDL_WaitEventTimeout(&ev, ms)) {
                handle(ev);
                pump();
            }
            return;
        }
        // On X the wait is one poll of the connection, where SDL's own wait
        // pumps its queue several times a wake; a signal ends it at once.
        // Events already read (with the reply to a screen update) or queued
        // by SDL are taken first; asking for them costs no call to the X server.
        if ((SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || XEventsQueued(x_display_, QueuedAlready) > 0) &&
            pump())
            return;
        XFlush(x_display_);
        pollfd fd{x_fd_, POLLIN, 0};
        if (::poll(&fd, 1, ms) > 0)
            pump();
        else
            last_pump_ = SDL_GetTicks64();  // nothing came: nothing to pump
    }

    void title(const std::string& text) override { SDL_SetWindowTitle(win_, text.c_str()); }

  private:
    // Handles every event SDL has; true when there was any.
    bool pump() {
        last_pump_ = SDL_GetTicks64();
        bool any = false;
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            handle(ev);
            any = true;
        }
        return any;
    }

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
        // The mouse, and touch as SDL turns it into the mouse.
        case SDL_MOUSEMOTION: mouse_at(ev.motion.x, ev.motion.y); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            mouse_at(ev.button.x, ev.button.y);
            if (int b = mouse_button(ev.button.button); b >= 0)
                pc::mouse_button(b, ev.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_MOUSEWHEEL: {
            int notches = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? ev.wheel.y : -ev.wheel.y;
            pc::mouse_wheel(notches);
            break;
        }
        case SDL_WINDOWEVENT:
            // A key released in another window would stay down for the
            // program: a stuck Alt turns a later X into Alt+X.
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) keys_.release_all(&bytes);
            if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                show({0, 0, pc::screen_w, pc::screen_h});
            break;
        }
        for (uint8_t b : bytes) pc::kbd_send(b);
    }

    // A window position as a screen pixel.
    void mouse_at(int x, int y) {
        int w = pc::screen_w, h = pc::screen_h;
        SDL_GetWindowSize(win_, &w, &h);
        pc::mouse_move(x * pc::screen_w / std::max(1, w), y * pc::screen_h / std::max(1, h));
    }

    static int mouse_button(uint8_t b) {
        switch (b) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
        }
    }

    // Only a change reaches the window, and only the rectangle it covers:
    // a blinking cursor costs a cell, not a frame.
    void present() {
        Changed c;
        if (!take_screen_changes(shown_.data(), &c)) return;
        SDL_Rect dirty{c.x, c.y, c.w, c.h};
        SDL_LockSurface(frame_);
        for (int y = dirty.y; y < dirty.y + dirty.h; ++y) {
            auto* row =
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(frame_->pixels) + y * frame_->pitch);
            for (int x = dirty.x; x < dirty.x + dirty.w; ++x) row[x] = lit(shown_.data(), x, y) ? ink_ : 0;
        }
        SDL_UnlockSurface(frame_);
        show(dirty);
    }

    // Copies a rectangle of the screen to the window, scaled to its size.
    bool show(SDL_Rect r, std::string* why = nullptr) {
        SDL_Surface* out = SDL_GetWindowSurface(win_);
        if (!out) {
            if (why) *why = SDL_GetError();
            return false;
        }
        // Each screen pixel covers whole window pixels, from edge to edge.
        SDL_Rect d{r.x * out->w / pc::screen_w, r.y * out->h / pc::screen_h, 0, 0};
        d.w = (r.x + r.w) * out->w / pc::screen_w - d.x;
        d.h = (r.y + r.h) * out->h / pc::screen_h - d.y;
        SDL_BlitScaled(frame_, &r, out, &d);
        if (!x_put(out, d)) SDL_UpdateWindowSurfaceRects(win_, &d, 1);
        return true;
    }

    // A small rectangle (a cursor's cell) goes to X in the request itself:
    // SDL's shared-memory update waits for the server's answer, a round trip
    // and a second wake for every blink. The request is sent with the next
    // flush, before the window waits.
    bool x_put(SDL_Surface* out, const SDL_Rect& d) {
        constexpr int most_pixels = 64 * 1024;
        if (!x_gc_ || d.w * d.h > most_pixels || out->format->BytesPerPixel != 4) return false;
        XImage* img =
            XCreateImage(x_display_, x_visual_, unsigned(x_depth_), ZPixmap, 0,
                         static_cast<char*>(out->pixels), unsigned(out->w), unsigned(out->h), 32, out->pitch);
        if (!img) return false;
        img->byte_order = std::endian::native == std::endian::big ? MSBFirst : LSBFirst;  // as SDL drew it
        XPutImage(x_display_, x_window_, x_gc_, img, d.x, d.y, d.x, d.y, unsigned(d.w), unsigned(d.h));
        img->data = nullptr;  // SDL's
        XDestroyImage(img);
        return true;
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
    SDL_Surface* frame_ = nullptr;
    uint32_t ink_ = 0;
    HostKeys keys_;
    uint64_t last_pump_ = 0;
    Display* x_display_ = nullptr;  // on X: the connection, where the window waits itself
    int x_fd_ = -1;
    ::Window x_window_ = 0;
    Visual* x_visual_ = nullptr;
    int x_depth_ = 0;
    GC x_gc_ = nullptr;
    double last_clock_read_ms_ = -1e9;
    std::vector<uint8_t> shown_;  // as pc::screen_lines gives it
};

// What is left once the display has gone: nothing to show, nothing to read.
struct Gone : pc::Frontend {
    void poll(pc::Poll) override {}
    void wait_input(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

// The display went (the server ended, the connection was killed, a request
// on the window was refused): X calls this inside SDL's event pump or a
// drawing call, which the program reaches only at a poll point, where its
// set is whole. The program ends there, its exit handlers keeping the set,
// with a code that tells the end from a quit. Xlib ends the process if a
// handler returns, so this one does not.
[[noreturn]] void display_lost() {
    static Gone gone;
    static bool once;
    if (!once) {
        once = true;
        std::fprintf(stderr, "glyphed: the display went away; ending\n");
        pc::set_frontend(&gone);
        pc::run_exit_handlers();
    }
    std::fflush(nullptr);
    _exit(exit_display_lost);
}

int on_x_io_error(Display*) { display_lost(); }
int on_x_error(Display*, XErrorEvent*) { display_lost(); }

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
    // After SDL's own: the requests it expects to fail it still catches
    // itself, with handlers it puts in and takes out again.
    if (!why && std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
        XSetIOErrorHandler(on_x_io_error);
        XSetErrorHandler(on_x_error);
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
