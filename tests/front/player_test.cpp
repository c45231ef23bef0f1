// The headless player with small programs in place of the editor: when
// bytes reach a program's own hook and the BIOS, wait, shot and dump, the
// exit code and the timeout.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "player.h"

using Bytes = std::vector<uint8_t>;

namespace {

// What the test programs saw.
struct Arrival {
    uint8_t byte;
    int pass;
    double ms;
};
std::vector<Arrival> arrivals;
std::vector<uint16_t> words;
int pass_no;
bool handler_ran;

void hook() {
    arrivals.push_back({inportb(0x60), pass_no, pc::clock_ms()});
    outportb(0x20, 0x20);
}

bool got(uint8_t b) {
    for (const Arrival& a : arrivals)
        if (a.byte == b) return true;
    return false;
}

// A command loop over its own vector-9 hook, until the break of Esc.
int hook_loop() {
    interrupt_t old = dos_getvect(9);
    dos_setvect(9, hook);
    for (pass_no = 0; !got(0x81); ++pass_no) pc_idle();
    dos_setvect(9, old);
    return 7;
}

// The same, but idling with interrupts off and reading the clock after
// enabling them: bytes then arrive in the middle of a pass.
int hook_loop_clock() {
    interrupt_t old = dos_getvect(9);
    dos_setvect(9, hook);
    for (pass_no = 0; !got(0x81); ++pass_no) {
        disable();
        pc_idle();
        enable();
        biosclock();
    }
    dos_setvect(9, old);
    return 7;
}

// Reads BIOS keys with int 16h function 0 until Esc.
int bios_wait_loop() {
    for (;;) {
        REGS r{};
        r.h.ah = 0;
        int86(0x16, &r, &r);
        words.push_back(r.x.ax);
        if (r.x.ax == 0x011B) return 9;
    }
}

// Polls with function 1 between idle calls, as the key reader does.
int bios_peek_loop() {
    for (;;) {
        REGS r{};
        r.h.ah = 1;
        int86(0x16, &r, &r);
        if (r.x.flags & FLAG_ZERO) {
            pc_idle();
            continue;
        }
        r.h.ah = 0;
        int86(0x16, &r, &r);
        words.push_back(r.x.ax);
        if (r.x.ax == 0x011B) return 9;
    }
}

// Reads keys as the line editor does: after each key it asks the BIOS for
// the shift flags, twice; it records the flags of the second ask.
std::vector<uint8_t> flags_after;
int bios_key_then_flags() {
    for (;;) {
        REGS r{};
        r.h.ah = 0;
        int86(0x16, &r, &r);
        words.push_back(r.x.ax);
        for (int ask = 0; ask < 2; ++ask) {
            REGS f{};
            f.h.ah = 2;
            int86(0x16, &f, &f);
            if (ask == 1) flags_after.push_back(f.h.al);
        }
        if (r.x.ax == 0x011B) return 9;
    }
}

// The editor's dialog path: its hook takes Alt+S, then the BIOS reads.
int hook_then_bios() {
    interrupt_t old = dos_getvect(9);
    dos_setvect(9, hook);
    for (pass_no = 0; !got(0x9F); ++pass_no) pc_idle();
    dos_setvect(9, old);
    return bios_wait_loop();
}

// Every byte it gets goes into display page 0 at the next offset; the
// display is in graphics mode, page 0.
int page_writer() {
    outportb(0x3B8, 0x0A);
    interrupt_t old = dos_getvect(9);
    dos_setvect(9, hook);
    for (size_t n = 0; !got(0x81); ++pass_no) {
        for (; n < arrivals.size(); ++n) pokeb(0xB000, uint16_t(n), arrivals[n].byte);
        pc_idle();
    }
    dos_setvect(9, old);
    return 7;
}

int idle_forever_hooked() {
    dos_setvect(9, hook);
    for (;;) pc_idle();
}

int idle_forever() {
    for (;;) pc_idle();
}

void note_exit() { handler_ran = true; }

int returns_42() { return 42; }

int exits_5() {
    dos_atexit(note_exit);
    dos_exit(5);
}

class Player : public ::testing::Test {
  protected:
    void SetUp() override {
        arrivals.clear();
        words.clear();
        pass_no = 0;
        handler_ran = false;
        opt.timeout_s = 2;
    }

    int play(const std::string& script, int (*program)(void)) {
        err.str("");
        return front::play_text(script, "test.txt", program, opt, err);
    }

    static Bytes bytes() {
        Bytes b;
        for (const Arrival& a : arrivals) b.push_back(a.byte);
        return b;
    }

    front::PlayOptions opt;
    std::ostringstream err;
};

const Bytes alt_x_then_esc = {0x1E, 0x9E, 0x38, 0x2D, 0xAD, 0xB8, 0xE0, 0x48, 0xE0, 0xC8, 0x01, 0x81};
const char* const alt_x_script = "key a\nkey Alt+x\nkey Up\nkey Esc\n";

}  // namespace

TEST_F(Player, HookGetsOneBytePerPass) {
    EXPECT_EQ(play(alt_x_script, hook_loop), 7);
    EXPECT_EQ(bytes(), alt_x_then_esc);
    // Each byte is there for the whole of the pass after it arrived, alone.
    for (size_t i = 1; i < arrivals.size(); ++i) EXPECT_EQ(arrivals[i].pass, arrivals[i - 1].pass + 1) << i;
    EXPECT_EQ(err.str(), "");
}

TEST_F(Player, ByteTakenMidPassWaitsOneMorePass) {
    EXPECT_EQ(play(alt_x_script, hook_loop_clock), 7);
    EXPECT_EQ(bytes(), alt_x_then_esc);
    // Raised at the clock read, after the pass began: the next pass is the
    // first to see it from its start, and the byte after waits for its end.
    for (size_t i = 1; i < arrivals.size(); ++i) EXPECT_EQ(arrivals[i].pass, arrivals[i - 1].pass + 2) << i;
}

TEST_F(Player, BiosReadersGetEveryKeyInOrder) {
    const std::vector<uint16_t> expect = {0x2348, 0x1769, 0x0221, 0x7300, 0x1414,
                                          0x4D00, 0x4D00, 0x4D00, 0x011B};
    const char* script = "type Hi!\nkey Ctrl+Left\nkey Ctrl+t\nrepeat Right 3\nkey Esc\n";
    for (int (*program)(void) : {bios_wait_loop, bios_peek_loop}) {
        words.clear();
        EXPECT_EQ(play(script, program), 9);
        EXPECT_EQ(words, expect);
        EXPECT_EQ(err.str(), "");
    }
}

TEST_F(Player, ChordModifierIsStillDownWhenTheFlagsAreRead) {
    // Shift+Space toggles Hangul input only if Shift is still held when the
    // reader asks for the flags after taking the key.
    flags_after.clear();
    EXPECT_EQ(play("key Shift+Space\nkey Space\nkey Esc\n", bios_key_then_flags), 9);
    EXPECT_EQ(words, (std::vector<uint16_t>{0x3920, 0x3920, 0x011B}));
    ASSERT_EQ(flags_after.size(), 3u);
    EXPECT_NE(flags_after[0] & 0x03, 0);
    EXPECT_EQ(flags_after[1] & 0x03, 0);
}

TEST_F(Player, HookThenBiosAsADialogDoes) {
    EXPECT_EQ(play("key Alt+s\ntype ab\nkey Esc\n", hook_then_bios), 9);
    EXPECT_EQ(bytes(), (Bytes{0x38, 0x1F, 0x9F}));
    EXPECT_EQ(words, (std::vector<uint16_t>{0x1E61, 0x3062, 0x011B}));
}

TEST_F(Player, WaitLetsMachineTimePass) {
    EXPECT_EQ(play("key a\nwait 500\nkey Esc\n", hook_loop), 7);
    ASSERT_EQ(bytes(), (Bytes{0x1E, 0x9E, 0x01, 0x81}));
    double gap = arrivals[2].ms - arrivals[1].ms;
    EXPECT_GE(gap, 500);
    EXPECT_LT(gap, 500 + 3 * pc::frame_ms);
}

TEST_F(Player, DumpAndShotShowTheBytesTakenSoFar) {
    auto dir = std::filesystem::temp_directory_path() / ("glyphed-player-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string dump = (dir / "page.bin").string(), shot = (dir / "screen.png").string();
    EXPECT_EQ(play("key Alt+x\ndump " + dump + "\nshot " + shot + "\nkey Esc\n", page_writer), 7);

    std::ifstream f(dump, std::ios::binary);
    Bytes page((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_EQ(page.size(), 0x8000u);
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 5), (Bytes{0x38, 0x2D, 0xAD, 0xB8, 0x00}));

    std::ifstream p(shot, std::ios::binary);
    Bytes png((std::istreambuf_iterator<char>(p)), std::istreambuf_iterator<char>());
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    EXPECT_EQ(Bytes(png.begin() + 16, png.begin() + 24), (Bytes{0, 0, 0x02, 0x80, 0, 0, 0x01, 0x90}));
    std::filesystem::remove_all(dir);
}

TEST_F(Player, ExitCodePassesThrough) {
    EXPECT_EQ(play("", returns_42), 42);
    EXPECT_EQ(play("key a\n", exits_5), 5);
    EXPECT_TRUE(handler_ran);
    EXPECT_EQ(err.str(), "glyphed: the program ended before script line 1\n");
}

TEST_F(Player, StillRunningAfterTheScriptTimesOut) {
    opt.timeout_s = 0.5;
    EXPECT_EQ(play("key a\n", idle_forever_hooked), front::exit_timeout);
    EXPECT_EQ(bytes(), (Bytes{0x1E, 0x9E}));
    EXPECT_EQ(err.str(),
              "glyphed: the program is still running 0.5 s after the script's last line; stopping\n");
    // Counted from the last line, in machine time.
    EXPECT_GE(pc::clock_ms() - arrivals.back().ms, 500);
    EXPECT_LT(pc::clock_ms() - arrivals.back().ms, 500 + 3 * pc::frame_ms);
}

TEST_F(Player, LineNeverTakenTimesOut) {
    // With the BIOS handler in place and no one asking it for keys, the
    // first byte is never handed over.
    opt.timeout_s = 0.5;
    EXPECT_EQ(play("# start\nkey a\n", idle_forever), front::exit_timeout);
    EXPECT_EQ(err.str(), "glyphed: script line 2 still not done after 0.5 s; stopping\n");
}

TEST_F(Player, BadScriptIsRefusedBeforeTheRun) {
    EXPECT_EQ(play("key a\nkey Hyper\n", returns_42), 2);
    EXPECT_EQ(err.str(), "glyphed: test.txt:2: unknown key 'Hyper'\n");
}

// The watchdog counts host time since the last poll point only while a
// program runs: set-up (a long script, a large heap) and the time after the
// run are not a program that spins.
double since_poll_in_run;
int polls_once() {
    pc_idle();
    since_poll_in_run = front::player_wall_ms_since_poll();
    return 3;
}

TEST_F(Player, WatchdogClockRunsOnlyWhileTheProgramRuns) {
    EXPECT_EQ(front::player_wall_ms_since_poll(), 0);
    since_poll_in_run = -1;
    EXPECT_EQ(play("", polls_once), 3);
    EXPECT_GE(since_poll_in_run, 0);
    EXPECT_LT(since_poll_in_run, 60000);
    EXPECT_EQ(front::player_wall_ms_since_poll(), 0);
    opt.timeout_s = 0.2;
    EXPECT_EQ(play("key a\n", idle_forever), front::exit_timeout);
    EXPECT_EQ(front::player_wall_ms_since_poll(), 0);
}

TEST_F(Player, ScriptFileMustBeARegularFile) {
    auto dir = std::filesystem::temp_directory_path() / ("glyphed-script-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string fifo = (dir / "fifo").string(), good = (dir / "s.txt").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(good, std::ios::binary) << "\xEF\xBB\xBFkey a\nkey Alt+x\nkey Up\nkey Esc\n";
    const struct {
        std::string path;
        const char* message;
    } refused[] = {
        {dir.string(), " is not a regular file\n"},
        {fifo, " is not a regular file\n"},  // and does not wait for a writer
        {"/dev/null", " is not a regular file\n"},
        {(dir / "missing").string(), ": No such file or directory\n"},
    };
    for (const auto& c : refused) {
        err.str("");
        EXPECT_EQ(front::play_file(c.path, returns_42, opt, err), 2) << c.path;
        std::string msg = err.str();
        EXPECT_TRUE(msg.starts_with("glyphed: ") && msg.ends_with(c.path + c.message)) << msg;
        EXPECT_EQ(msg.find('\n'), msg.size() - 1) << "one line: " << msg;
    }
    err.str("");
    EXPECT_EQ(front::play_file(good, hook_loop, opt, err), 7);
    EXPECT_EQ(bytes(), alt_x_then_esc);
    EXPECT_EQ(err.str(), "");
    std::filesystem::remove_all(dir);
}
