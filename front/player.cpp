#include "player.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <ostream>

namespace front {

namespace {

// Thrown from a poll point to stop a program that overran its time; it
// unwinds past pc::run, which only catches the program's own exit.
struct PlayerTimeout {};

// 0 while no program runs: set-up (reading the script, building the machine)
// may take long and is no spinning program.
std::atomic<int64_t> last_poll_wall_ns{0};
std::atomic<bool> stop_asked{false};

int64_t wall_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class Player : public pc::Frontend {
  public:
    Player(const std::vector<Step>& steps, const PlayOptions& opt, std::ostream& err)
        : steps_(steps), opt_(opt), err_(err), deadline_(pc::clock_ms() + opt.timeout_s * 1000) {}

    void poll(pc::Poll kind) override {
        last_poll_wall_ns = wall_ns();
        if (outstanding_) check_taken(kind);
        if (!outstanding_ && pc::input_pending() == 0 && hand_over_point(kind)) advance();
        if (stop_asked || pc::clock_ms() >= deadline_) {
            // Whoever asked for the stop said why.
            if (!stop_asked && step_ < steps_.size())
                err_ << "glyphed: script line " << steps_[step_].line << " still not done after "
                     << opt_.timeout_s << " s; stopping\n";
            else if (!stop_asked)
                err_ << "glyphed: the program is still running " << opt_.timeout_s
                     << " s after the script's last line; stopping\n";
            // Stopped here as at any other end: a changed set is kept first.
            pc::run_exit_handlers();
            throw PlayerTimeout{};
        }
    }

    // The virtual clock steps by a frame where a poll would wait: no sleep.
    void wait_input(int) override {}

    // The first line the program never got to, or 0.
    int unplayed_line() const {
        size_t i = byte_ > 0 ? step_ + 1 : step_;
        return i < steps_.size() ? steps_[i].line : 0;
    }

  private:
    static bool hook_installed() { return dos_getvect(9) != pc::bios_keyboard_handler(); }

    // Where the program takes keys: its own hook at the end of a pass of its
    // polling loop; the BIOS when it asks for a key and the buffer is empty.
    // Other BIOS keyboard calls (the shift flags) are no such point: a held
    // Shift must still be down when the program reads the flags after the key.
    static bool hand_over_point(pc::Poll kind) {
        if (hook_installed()) return kind == pc::Poll::idle;
        return kind == pc::Poll::bios_key_wait && pc::bios_keys_buffered() == 0;
    }

    void check_taken(pc::Poll kind) {
        if (pc::input_pending() != 0) return;
        if (!hook_installed()) {
            // The handler has it, and the program emptied the buffer.
            outstanding_ = !hand_over_point(kind);
            return;
        }
        // A byte is raised just before a poll point tells us, so the first
        // poll that finds it gone says where: at the top of pc_idle the next
        // pass sees it whole; in the middle of a pass (a clock read) that
        // pass may have tested its keys already, so one more pass is needed.
        if (idles_to_go_ == 0) {
            idles_to_go_ = kind == pc::Poll::idle ? 1 : 2;
            if (kind == pc::Poll::idle) return;
        }
        if (kind == pc::Poll::idle && --idles_to_go_ == 0) outstanding_ = false;
    }

    void progress(double until_ms) { deadline_ = until_ms + opt_.timeout_s * 1000; }

    void advance() {
        while (step_ < steps_.size()) {
            const Step& s = steps_[step_];
            switch (s.kind) {
            case Step::Kind::send:
                if (byte_ < s.bytes.size()) {
                    pc::kbd_send(s.bytes[byte_++]);
                    handed_over();
                    if (byte_ == s.bytes.size()) next_step();
                    return;
                }
                break;
            case Step::Kind::mouse:
                if (byte_ < s.mouse.size()) {
                    const MouseEvent& e = s.mouse[byte_++];
                    switch (e.kind) {
                    case MouseEvent::Kind::move: pc::mouse_move(e.a, e.b); break;
                    case MouseEvent::Kind::button: pc::mouse_button(e.a, e.b != 0); break;
                    case MouseEvent::Kind::wheel: pc::mouse_wheel(e.a); break;
                    }
                    handed_over();
                    if (byte_ == s.mouse.size()) next_step();
                    return;
                }
                break;
            case Step::Kind::wait:
                if (!waiting_) {
                    waiting_ = true;
                    wait_until_ = pc::clock_ms() + s.ms;
                    progress(wait_until_);
                }
                if (pc::clock_ms() < wait_until_) return;
                waiting_ = false;
                break;
            case Step::Kind::shot: {
                std::vector<uint8_t> bitmap(pc::screen_w * pc::screen_h);
                pc::screen_bitmap(bitmap.data());
                if (!pc::write_png(s.path, bitmap.data(), opt_.phosphor))
                    err_ << "glyphed: script line " << s.line << ": cannot write " << s.path << "\n";
                break;
            }
            case Step::Kind::dump: {
                FILE* f = pc::create_output(s.path);
                bool ok = f && std::fwrite(pc::memory() + 0xB0000, 1, 0x8000, f) == 0x8000;
                if (f && std::fclose(f) != 0) ok = false;
                if (!ok)
                    err_ << "glyphed: script line " << s.line << ": cannot write " << s.path << "\n";
                break;
            }
            }
            next_step();
            progress(pc::clock_ms());
        }
    }

    // A key byte or a mouse event was queued: it is raised here and now, so
    // the very next pass (or the BIOS call that asked) has it.
    void handed_over() {
        outstanding_ = true;
        idles_to_go_ = 0;
        if (pc::input_deliver()) idles_to_go_ = 1;
        progress(pc::clock_ms());
    }

    void next_step() {
        ++step_;
        byte_ = 0;
    }

    const std::vector<Step>& steps_;
    const PlayOptions& opt_;
    std::ostream& err_;
    size_t step_ = 0, byte_ = 0;
    bool outstanding_ = false;
    int idles_to_go_ = 0;  // idle polls until a delivered byte counts as taken
    bool waiting_ = false;
    double wait_until_ = 0;
    double deadline_;
};

}  // namespace

int play(const std::vector<Step>& steps, int (*program)(void), const PlayOptions& opt, std::ostream& err) {
    pc::Config cfg = opt.config;
    cfg.clock = pc::ClockMode::virtual_ticks;
    pc::reset(cfg);
    Player player(steps, opt, err);
    struct Detach {
        ~Detach() {
            pc::set_frontend(nullptr);
            last_poll_wall_ns = 0;
            stop_asked = false;
        }
    } detach;
    pc::set_frontend(&player);
    last_poll_wall_ns = wall_ns();
    int code;
    try {
        code = pc::run(program);
    } catch (const PlayerTimeout&) {
        return exit_timeout;
    }
    if (int line = player.unplayed_line())
        err << "glyphed: the program ended before script line " << line << "\n";
    return code;
}

int play_text(std::string_view script, std::string_view source, int (*program)(void), const PlayOptions& opt,
              std::ostream& err) {
    std::vector<Step> steps;
    ScriptError e;
    if (!parse_script(script, &steps, &e)) {
        err << "glyphed: " << source << ":" << e.line << ": " << e.message << "\n";
        return 2;
    }
    return play(steps, program, opt, err);
}

int play_file(const std::string& path, int (*program)(void), const PlayOptions& opt, std::ostream& err) {
    // Without blocking: a FIFO or a terminal would wait for a writer before
    // any timeout could stop it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        err << "glyphed: cannot read script " << path << ": " << std::strerror(errno) << "\n";
        return 2;
    }
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        err << "glyphed: script " << path << " is not a regular file\n";
        return 2;
    }
    std::string text;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            err << "glyphed: cannot read script " << path << ": " << std::strerror(errno) << "\n";
            return 2;
        }
        text.append(buf, size_t(n));
    }
    return play_text(text, path, program, opt, err);
}

void player_stop() { stop_asked = true; }

double player_wall_ms_since_poll() {
    int64_t last = last_poll_wall_ns;
    return last == 0 ? 0 : double(wall_ns() - last) / 1e6;
}

}  // namespace front
