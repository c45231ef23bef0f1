// Every way the editor ends puts vector 9 back as it found it and exits
// with code 1: Alt+X, a fatal error at start-up (no Hercules card), and the
// front-end ending the run at a poll point (the window being closed).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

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

}  // namespace
