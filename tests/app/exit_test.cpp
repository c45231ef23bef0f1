// Every way the editor ends puts vector 9 back as it found it and exits
// with code 1: Alt+X, a fatal error at start-up (no Hercules card), and the
// front-end ending the run at a poll point (the window being closed).
#include <gtest/gtest.h>

#include <cstdlib>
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
    // Each run in a fresh process: the library's font registry lives for a
    // process, as it does for one program on the PC.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* how : {"alt-x", "fatal", "closed"})
        EXPECT_EXIT(std::exit(ended(how)), ::testing::ExitedWithCode(0), "") << how;
}

}  // namespace
