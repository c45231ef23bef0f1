// The window's title names the set on screen: its own file, or none, with *
// while it differs from that file, also when undo and redo change the set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "library_start.h"
#include "machine.h"
#include "commands.h"
#include "main_file.h"
#include "main_recover.h"
#include "main_ring.h"
#include "main_title.h"
#include "main_undo.h"
#include "screen.h"

namespace {

struct Titles : pc::Frontend {
    std::string last;
    void poll(pc::Poll) override {}
    void wait_input(int) override {}
    void title(const std::string& text) override { last = text; }
};

TEST(Title, FollowsTheSetThroughUndo) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("glyphed-title-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path was = fs::current_path();
    fs::current_path(dir);
    libstart::boot();
    head = refer = nullptr;
    total = 0;
    pnum = 1;
    undo_reset();
    recoveryreset();
    Titles t;
    pc::set_frontend(&t);
    auto title = [&] {
        retitle();
        return t.last;
    };

    ASSERT_TRUE(newset(8, 8, 2));
    EXPECT_EQ(title(), "새 글꼴* - glyphed");
    ASSERT_TRUE(saveset("a.gly"));
    setclean("a.gly");
    EXPECT_EQ(title(), "a.gly - glyphed");
    // a new set has no file, and undo brings back the one that had
    ASSERT_TRUE(newset(8, 8, 1));
    EXPECT_EQ(title(), "새 글꼴* - glyphed");
    ASSERT_TRUE(undo_back());
    EXPECT_EQ(title(), "a.gly - glyphed");
    // a load, undone and redone
    ASSERT_TRUE(newset(4, 4, 1));
    ASSERT_TRUE(saveset("b.gly"));
    setclean("b.gly");
    ASSERT_EQ(loadset("a.gly"), LOAD_OK);
    setclean("a.gly");
    EXPECT_EQ(title(), "a.gly - glyphed");
    ASSERT_TRUE(undo_back());
    EXPECT_EQ(title(), "b.gly - glyphed");
    EXPECT_EQ(fontx, 4);
    ASSERT_TRUE(undo_again());
    EXPECT_EQ(title(), "a.gly - glyphed");
    // back before the first set: no set, no name
    while (undo_back()) {}
    EXPECT_EQ(title(), "glyphed");

    pc::set_frontend(nullptr);
    fs::current_path(was);
    fs::remove_all(dir);
}

}  // namespace
