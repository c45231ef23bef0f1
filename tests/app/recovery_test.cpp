// No way of ending loses a changed set: Alt+X, the window closed, SIGTERM
// and a fatal error all leave the set in the recovery file; a set that is
// saved leaves none, and a set taken back comes with its name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hangul.h"
#include "machine.h"
#include "script.h"

namespace {

namespace fs = std::filesystem;

// Types a script's bytes where the program takes keys (its hook's passes,
// or the BIOS when a dialog asks), then ends the run its own way.
struct Typist : pc::Frontend {
    std::vector<uint8_t> bytes;
    size_t next = 0;
    int quiet = 0;  // passes since the last byte
    std::string ending;
    bool ended = false;

    void poll(pc::Poll kind) override {
        bool hooked = dos_getvect(9) != pc::bios_keyboard_handler();
        if (kind == pc::Poll::idle) quiet++;
        if (pc::kbd_pending() != 0) return;
        bool point = hooked ? kind == pc::Poll::idle && quiet >= 3
                            : kind == pc::Poll::bios_key_wait && pc::bios_keys_buffered() == 0;
        if (!point) return;
        if (next < bytes.size()) {
            pc::kbd_send(bytes[next++]);
            quiet = 0;
            return;
        }
        if (ended || quiet < 10) return;
        ended = true;
        if (ending == "close") pc::request_end();
        if (ending == "sigterm") std::raise(SIGTERM);
        if (ending == "fatal") puterr("\r\nFatal error: test\r\n", 1);
    }
    void wait_input(int) override {}
    std::string titles;
    void title(const std::string& text) override { titles += text + "\n"; }
};

std::vector<uint8_t> script_bytes(const std::string& text) {
    std::vector<front::Step> steps;
    front::ScriptError err;
    if (!front::parse_script(text, &steps, &err)) return {};
    std::vector<uint8_t> out;
    for (const front::Step& s : steps) out.insert(out.end(), s.bytes.begin(), s.bytes.end());
    return out;
}

std::string file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The set the run kept in the state folder (each run keeps its own), ""
// for none.
std::string kept_set(const fs::path& state) {
    std::string out;
    if (fs::is_directory(state))
        for (const auto& e : fs::directory_iterator(state))
            if (e.path().extension() == ".gly") out += file(e.path());
    return out;
}

// One 8 x 8 glyph record with the given rows (phase 0, one byte a row),
// the rest of its 24 bytes clear.
std::string record(std::vector<uint8_t> rows) {
    std::string r = {8, 0, 8, 0, 0, 0, 1, 0};
    for (uint8_t b : rows) r += char(b);
    return r + std::string(8, '\0');
}

// A set of two 8 x 8 glyphs, glyph 1 with its top-left pixel; saved as
// a.gly; then glyph 2 gets its top-left pixel too and is not saved, unless
// `save_last`.
std::string session(bool save_last) {
    std::string s =
        "key Alt+n\ntype 8\nkey Enter\ntype 8\nkey Enter\ntype 2\nkey Enter\n"
        "key Enter\nkey d\nkey Enter\n"
        "key Alt+s\ntype a.gly\nkey Enter\n"
        "key Right\nkey Enter\nkey d\nkey Enter\n";
    if (save_last) s += "key Alt+s\ntype a.gly\nkey Enter\n";
    return s;
}

// The test's own folder under the temporary folder, so runs at once never
// share one, gone when the test ends. A death test's child runs the body
// again and finds the same folder through the environment it inherits.
struct OwnFolder {
    static constexpr const char* key = "GLYPHED_RECOVERY_TEST_DIR";
    fs::path root;
    OwnFolder() {
        if (const char* dir = std::getenv(key)) {
            root = dir;
            return;
        }
        std::string pattern = (fs::path(::testing::TempDir()) / "glyphed-recovery-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        root = pattern;
        setenv(key, pattern.c_str(), 1);
    }
    ~OwnFolder() {
        if (!root.empty()) fs::remove_all(root);
        unsetenv(key);
    }
    // A fresh, empty folder in it.
    fs::path fresh(const std::string& name) const {
        fs::path dir = root / name;
        fs::remove_all(dir);
        fs::create_directories(dir);
        return dir;
    }
};

// Runs the editor in `dir` to the given end; 0 when it ended with code 1.
// "recovered": the set an earlier run kept is taken back, then Alt+X.
int run_to(const std::string& how, const fs::path& dir, bool save_last) {
    fs::current_path(dir);
    pc::Config cfg;
    cfg.state_dir = (dir / "state").string();
    cfg.stall_ms = 0;
    pc::reset(cfg);
    pc::end_on_signals();
    Typist t;
    std::string more = how == "alt-x"     ? "key Alt+x\n"
                       : how == "in-room" ? "key Enter\nkey Right\nkey d\n"
                                          : "";
    t.bytes = script_bytes(how == "recovered" ? "key y\nkey Alt+x\n" : session(save_last) + more);
    t.ending = how == "in-room" ? "close" : how;
    pc::set_frontend(&t);
    int rc = pc::run(pcmain);
    pc::set_frontend(nullptr);
    std::ofstream(dir / "titles.txt") << t.titles;
    return rc == 1 ? 0 : 10 + rc;
}

TEST(Recovery, EveryEndKeepsAChangedSet) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OwnFolder own;
    ASSERT_FALSE(own.root.empty());
    std::string marked = record({0x80, 0, 0, 0, 0, 0, 0, 0});
    for (const char* how : {"alt-x", "close", "sigterm", "fatal", "in-room"}) {
        for (bool saved : {false, true}) {
            // Ended in the edit room, the visit's pixel goes with the set.
            bool room = std::string(how) == "in-room";
            if (room && saved) continue;
            fs::path dir = own.fresh(std::string(how) + (saved ? "-saved" : ""));
            // In a child: the library's fonts live for a process.
            EXPECT_EXIT(std::exit(run_to(how, dir, saved)), ::testing::ExitedWithCode(0), "") << how;
            fs::path state = dir / "state";
            // The title: the set's file, with * while it is changed.
            EXPECT_EQ(file(dir / "titles.txt"), std::string("glyphed\n새 글꼴* - glyphed\na.gly - glyphed\n"
                                                            "a.gly* - glyphed\n") +
                                                    (saved ? "a.gly - glyphed\n" : ""))
                << how;
            if (saved) {
                EXPECT_EQ(kept_set(state), "") << how << ": a saved set leaves no recovery file";
                EXPECT_EQ(file(dir / "a.gly"), marked + marked) << how;
            } else {
                EXPECT_EQ(kept_set(state), marked + (room ? record({0xC0, 0, 0, 0, 0, 0, 0, 0}) : marked))
                    << how;
                EXPECT_EQ(file(dir / "a.gly"), marked + record({0, 0, 0, 0, 0, 0, 0, 0})) << how;
            }
            fs::remove_all(dir);
        }
    }
}

TEST(Recovery, ARecoveredSetKeepsItsNameAndStaysChanged) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OwnFolder own;
    ASSERT_FALSE(own.root.empty());
    fs::path dir = own.fresh("recovered");
    // Both runs in one child: the test's body runs again in every child.
    EXPECT_EXIT(std::exit(run_to("alt-x", dir, false) + run_to("recovered", dir, false)),
                ::testing::ExitedWithCode(0), "");
    std::string marked = record({0x80, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(file(dir / "titles.txt"), "a.gly* - glyphed\n");
    EXPECT_EQ(kept_set(dir / "state"), marked + marked) << "kept again, unsaved";
}

}  // namespace
