// Every way the editor ends puts vector 9 back as it found it and exits
// with code 1: Alt+X, a fatal error at start-up (no Hercules card), and the
// front-end ending the run at a poll point (the window being closed).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <unistd.h>

#include "machine.h"
#include "player.h"

namespace {

// Ends the run at the fifth pass of the command loop, as the window does
// once it has been closed.
struct Closer : pc::Frontend {
    int polls = 0;
    void poll(pc::Poll kind) override {
        if (kind == pc::Poll::idle && ++polls == 5) dos_exit(1);
    }
    void wait_input(int) override {}
};

int ended(const char* how) {
    std::string h = how;
    std::ostringstream err;
    front::PlayOptions opt;
    int rc;
    if (h == "closed") {
        pc::reset(opt.config);
        Closer c;
        pc::set_frontend(&c);
        rc = pc::run(pcmain);
        pc::set_frontend(nullptr);
    } else {
        if (h == "fatal") opt.config.adapter = pc::Adapter::mda;
        rc = front::play_text(h == "fatal" ? "" : "key Alt+x\n", "test", pcmain, opt, err);
    }
    if (rc != 1) return 10 + rc;
    return dos_getvect(9) == pc::bios_keyboard_handler() ? 0 : 2;
}

TEST(EditorExit, VectorNineIsBackOnEveryEnd) {
    // One process, one end after another: each run starts the program again
    // on a reset machine.
    for (const char* how : {"alt-x", "fatal", "closed", "alt-x"}) EXPECT_EQ(ended(how), 0) << how;
}

// A session that loads the fonts, makes a set, draws and saves it: run again
// and again in one process, it saves the same bytes and leaves the same
// screen each time.
TEST(EditorRuns, AgainInOneProcessGiveTheSameResult) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(::testing::TempDir()) / "glyphed-runs";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path before = fs::current_path();
    fs::current_path(dir);
    const char* script =
        "key Alt+n\ntype 8\nkey Enter\ntype 8\nkey Enter\ntype 3\nkey Enter\n"
        "key Enter\nkey d\nkey Right\nkey d\nkey Enter\n"
        "key Alt+s\ntype a.gly\nkey Enter\ndump page.bin\nkey Alt+x\n";
    std::vector<std::string> saved, screens;
    for (int run = 0; run < 3; ++run) {
        std::ostringstream err;
        front::PlayOptions opt;
        EXPECT_EQ(front::play_text(script, "runs", pcmain, opt, err), 1) << "run " << run << ": " << err.str();
        auto read = [](const char* name) {
            std::ifstream in(name, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        saved.push_back(read("a.gly"));
        screens.push_back(read("page.bin"));
        fs::remove("a.gly");
    }
    fs::current_path(before);
    fs::remove_all(dir);
    ASSERT_FALSE(saved[0].empty());
    ASSERT_EQ(screens[0].size(), 32768u);
    for (int run = 1; run < 3; ++run) {
        EXPECT_EQ(saved[run], saved[0]) << "run " << run;
        EXPECT_EQ(screens[run], screens[0]) << "run " << run;
    }
}

// A run cut off inside the font workshop's Alt+J, the preview or a zoomed
// edit room leaves the next run in the same process nothing: it shows and
// saves what it would as the first run of the process.
TEST(EditorRuns, ARunCutOffInsideACommandLeavesTheNextOneNothing) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(::testing::TempDir()) / ("glyphed-cutoff-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path before = fs::current_path();
    fs::current_path(dir);
    const std::string jamoset = "key Alt+n\ntype 16\nkey Enter\ntype 16\nkey Enter\ntype 382\nkey Enter\n";
    // Each a whole session, then the same cut off where it keeps memory or a setting.
    const std::string whole = jamoset +
                              "key Alt+j\ndump jamo.bin\nkey Esc\nkey Alt+p\nkey Enter\ndump preview.bin\n"
                              "key Esc\nkey Enter\ndump room.bin\nkey Enter\ndump main.bin\nkey Alt+x\n";
    const char* cut[] = {"key Alt+j\n", "key Alt+p\nkey Enter\n", "key Enter\nkey =\n"};
    auto read = [](const char* name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    auto screens = [&] {
        std::string all;
        for (const char* name : {"jamo.bin", "preview.bin", "room.bin", "main.bin"}) {
            all += read(name);
            fs::remove(name);
        }
        return all;
    };
    front::PlayOptions opt;
    std::ostringstream err;
    ASSERT_EQ(front::play_text(whole, "whole", pcmain, opt, err), 1) << err.str();
    std::string first = screens();
    ASSERT_EQ(first.size(), 4 * 32768u);
    for (const char* c : cut) {
        front::PlayOptions shortly;
        shortly.timeout_s = 1;  // the run is cut off a second after its last line
        std::ostringstream quiet;
        front::play_text(jamoset + c, "cut", pcmain, shortly, quiet);
        ASSERT_EQ(front::play_text(whole, "whole", pcmain, opt, err), 1) << c << err.str();
        EXPECT_TRUE(screens() == first) << "after a run cut off at " << c;
    }
    fs::current_path(before);
    fs::remove_all(dir);
}

}  // namespace
