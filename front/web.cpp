// The browser front-end: the machine's screen on a canvas, the page's key
// events as set-1 scan codes by key position, the host's clock. The page's
// script (web/page.js) queues key events and draws what present() hands it;
// the program's waits yield to the browser through Asyncify.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "changed.h"
#include "idle.h"
#include "keymap.h"
#include "machine.h"

namespace {

// clang-format off
// Takes the next queued key event into code (NUL-ended), or returns 0.
// Bit 0: pressed, bit 1: the browser's auto-repeat, bit 2: release all.
EM_JS(int, page_next_key, (char* code, int cap), {
    const ev = Module.glyphedKeys.shift();
    if (!ev) return 0;
    stringToUTF8(ev.code, code, cap);
    return 8 | (ev.down ? 1 : 0) | (ev.repeat ? 2 : 0) | (ev.releaseAll ? 4 : 0);
});
// Takes the next queued mouse event: 0 none, 1 move to (a, b), 2 button a
// down (b 1) or up, 3 wheel a notches.
EM_JS(int, page_next_mouse, (int* a, int* b), {
    const ev = Module.glyphedMouse.shift();
    if (!ev) return 0;
    HEAP32[a >> 2] = ev.a;
    HEAP32[b >> 2] = ev.b;
    return ev.kind;
});
// Waits until a key or mouse event is queued or ms have passed.
EM_ASYNC_JS(void, page_wait, (int ms), {
    if (Module.glyphedKeys.length || Module.glyphedMouse.length) return;
    await new Promise(resolve => {
        const t = setTimeout(resolve, ms);
        Module.glyphedWake = () => { clearTimeout(t); resolve(); };
    });
    Module.glyphedWake = null;
});
// The whole screen (as pc::screen_lines gives it), and the rectangle of it
// that changed.
EM_JS(void, page_present, (const uint8_t* lines, int x, int y, int w, int h), {
    Module.glyphedPresent(HEAPU8.subarray(lines, lines + 80 * 400), x, y, w, h);
});
EM_JS(void, page_screenshot, (), { Module.glyphedScreenshot(); });
EM_JS(void, page_ended, (int code), { Module.glyphedEnded(code); });
EM_JS(void, page_title, (const char* text), { document.title = UTF8ToString(text); });
// clang-format on

class Page : public pc::Frontend {
  public:
    Page() : shown_(front::screen_lines_size) {}

    void poll(pc::Poll kind) override {
        if (kind == pc::Poll::clock) last_clock_read_ms_ = pc::clock_ms();
        // Clock reads and key peeks come in bursts; the page's events are
        // queued for us anyway, so taking them a few hundred times a second
        // is plenty.
        double now = emscripten_get_now();
        if (kind != pc::Poll::idle && now - last_pump_ < 4) return;
        last_pump_ = now;
        take_input();
        present();
    }

    // As the window waits: keys end the wait at once, and until then
    // nothing changes that the program could see.
    void wait_input(int) override {
        present();
        page_wait(front::idle_wait_ms(pc::clock_ms(), last_clock_read_ms_, pc::idle_wake_ms()));
        take_input();
    }

    // No unwinding here: exceptions are off so that Asyncify may sleep
    // anywhere. The page shows the last screen and says the program ended;
    // the program sleeps for good, as a halted PC would.
    void ending(int code) override {
        present();
        page_ended(code);
        for (;;) page_wait(1 << 30);
    }

    void title(const std::string& text) override { page_title(text.c_str()); }

  private:
    // True when a key or mouse event came.
    bool take_input() {
        char code[32];
        bool any = false;
        std::vector<uint8_t> bytes;
        while (int ev = page_next_key(code, sizeof code)) {
            any = true;
            if (ev & 4) {
                keys_.release_all(&bytes);
                continue;
            }
            const front::KeyDef* k = front::key_by_dom(code);
            if (!k) continue;
            if (ev & 1) {
                if (keys_.key_down(k->host, (ev & 2) != 0, &bytes) == front::HostKeys::Action::screenshot)
                    page_screenshot();
            } else {
                keys_.key_up(k->host, &bytes);
            }
        }
        for (uint8_t b : bytes) pc::kbd_send(b);
        int a, b;
        while (int kind = page_next_mouse(&a, &b)) {
            any = true;
            switch (kind) {
            case 1: pc::mouse_move(a, b); break;
            case 2: pc::mouse_button(a, b != 0); break;
            case 3: pc::mouse_wheel(a); break;
            }
        }
        return any;
    }

    void present() {
        front::Changed c;
        if (!front::take_screen_changes(shown_.data(), &c) && !first_) return;
        // The first screen paints the whole canvas.
        if (std::exchange(first_, false)) c = {0, 0, pc::screen_w, pc::screen_h};
        page_present(shown_.data(), c.x, c.y, c.w, c.h);
    }

    front::HostKeys keys_;
    double last_clock_read_ms_ = -1e9;
    double last_pump_ = 0;
    bool first_ = true;
    std::vector<uint8_t> shown_;  // as pc::screen_lines gives it
};

}  // namespace

int main() {
    // The page has mounted the browser's storage here and put the fonts in
    // /fonts before it started us.
    pc::Config cfg;
    cfg.clock = pc::ClockMode::host;
    cfg.fonts_dir = "/fonts";
    // In the browser's storage too, but out of the page's list of files.
    cfg.state_dir = "/home/glyphed/.state";
    cfg.stall_ms = 0;
    static Page page;
    pc::reset(cfg);
    pc::set_frontend(&page);
    // pcmain always ends through dos_exit(), which ends the run in ending().
    return pc::run(pcmain);
}

// The page recolours the last screen itself when the phosphor changes.
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t web_phosphor_rgb(int which) {
    if (which < 0 || which > int(pc::Phosphor::amber)) which = 0;
    return pc::phosphor_rgb(pc::Phosphor(which));
}

// Key bytes and mouse events not yet taken by the program (the browser test
// paces itself on it).
extern "C" EMSCRIPTEN_KEEPALIVE int web_keys_pending() { return int(pc::input_pending()); }

// The page is closing, and the program waits at a poll point: what its exit
// handlers keep (a changed set, as the recovery file) is written now, since
// the program itself will not run again.
extern "C" EMSCRIPTEN_KEEPALIVE void web_page_closing() { pc::run_exit_handlers(); }
