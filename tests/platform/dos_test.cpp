// DOS services: exit handlers, handle output, names and files.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "johab.h"
#include "machine_fixture.h"

namespace fs = std::filesystem;

namespace {

std::vector<int> order;
void h1() { order.push_back(1); }
void h2() { order.push_back(2); }
void h3_exits() {
    order.push_back(3);
    dos_exit(5);
}
int returns_7() {
    dos_atexit(h1);
    return 7;
}
int exits_3() {
    dos_atexit(h1);
    dos_atexit(h2);
    dos_exit(3);
}
int exits_from_handler() {
    dos_atexit(h1);
    dos_atexit(h3_exits);
    dos_atexit(h2);
    dos_exit(1);
}

class Dos : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        order.clear();
        dir = fs::temp_directory_path() / ("glyphed_dos_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        old_cwd = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path(old_cwd);
        fs::remove_all(dir);
        MachineTest::TearDown();
    }
    static std::string slurp(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    fs::path dir, old_cwd;
};

TEST_F(Dos, ExitHandlersRunLastFirstOnceOnEveryExit) {
    EXPECT_EQ(pc::run(returns_7), 7);
    EXPECT_EQ(order, std::vector<int>{1});
    order.clear();
    EXPECT_EQ(pc::run(exits_3), 3);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    order.clear();
    // An exit from inside a handler finishes the rest, none twice, with its code.
    EXPECT_EQ(pc::run(exits_from_handler), 5);
    EXPECT_EQ(order, (std::vector<int>{2, 3, 1}));
    order.clear();
    EXPECT_EQ(pc::run(returns_7), 7);  // the list was emptied by the exits
    EXPECT_EQ(order, std::vector<int>{1});
}

TEST_F(Dos, AtexitHoldsThirtyTwo) {
    for (int i = 0; i < 32; ++i) EXPECT_EQ(dos_atexit(h1), 0);
    EXPECT_NE(dos_atexit(h1), 0);
}

TEST_F(Dos, HandleTwoIsCapturable) {
    pc::capture_stderr(true);
    EXPECT_EQ(dos_write(2, "\r\nFatal error\r\n", 15), 15);
    EXPECT_EQ(pc::captured_stderr(), "\r\nFatal error\r\n");
    EXPECT_EQ(dos_write(7, "x", 1), -1);
    pc::reset(pc::Config{});
    EXPECT_EQ(pc::captured_stderr(), "");
}

TEST_F(Dos, JohabNamesBecomeUtf8HostNames) {
    struct Case {
        const char* dos;
        const char* host;
    };
    const Case cases[] = {
        {"GLYPHS.DAT", "GLYPHS.DAT"},
        {"DIR\\SUB\\A.BIN", "DIR/SUB/A.BIN"},
        {"한글.fnt"_jh, "한글.fnt"},
        {"자료\\글꼴"_jh, "자료/글꼴"},
        // 0x5C as a Johab trail byte is part of the syllable, not a separator.
        {"\x8b\x5c", "귶"},
        // trailing blanks are padding, as DOS takes them; others are kept
        {"한글      "_jh, "한글"},
        {" A B.GLY  ", " A B.GLY"},
        {"   ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(pc::host_name(c.dos), c.host) << c.host;
}

TEST_F(Dos, FilesOpenUnderTheirHostNames) {
    fs::create_directories("자료");
    FILE* f = dos_fopen("자료\\글꼴.DAT"_jh, "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("abc", f);
    std::fclose(f);
    EXPECT_EQ(slurp(dir / "자료" / "글꼴.DAT"), "abc");
    EXPECT_EQ(dos_fopen("없음.DAT"_jh, "rb"), nullptr);
    EXPECT_EQ(dos_remove("자료\\글꼴.DAT"_jh), 0);
    EXPECT_FALSE(fs::exists(dir / "자료" / "글꼴.DAT"));
}

TEST_F(Dos, ReplaceKeepsTheTargetsPermissions) {
    std::ofstream("old.bin") << "old";
    chmod("old.bin", 0640);
    std::ofstream("new.tmp") << "new";
    chmod("new.tmp", 0600);
    ASSERT_EQ(dos_replace("new.tmp", "old.bin"), 0);
    EXPECT_EQ(slurp("old.bin"), "new");
    EXPECT_FALSE(fs::exists("new.tmp"));
    struct stat sb;
    ASSERT_EQ(stat("old.bin", &sb), 0);
    EXPECT_EQ(sb.st_mode & 0777, 0640u);
    // No target yet: a plain rename.
    std::ofstream("b.tmp") << "b";
    EXPECT_EQ(dos_replace("b.tmp", "fresh.bin"), 0);
    EXPECT_EQ(slurp("fresh.bin"), "b");
    EXPECT_NE(dos_replace("missing.tmp", "fresh.bin"), 0);
    EXPECT_EQ(slurp("fresh.bin"), "b");
}

TEST_F(Dos, FontNamesFallBackToTheFontsDirectory) {
    fs::create_directories(dir / "fonts");
    std::ofstream(dir / "fonts" / "ENGKOP.FNT") << "from fonts";
    std::ofstream(dir / "fonts" / "OTHER.FNT") << "not a font name";
    pc::Config c;
    c.fonts_dir = (dir / "fonts").string();
    pc::reset(c);
    auto read = [&](const char* name) -> std::string {
        FILE* f = dos_fopen(name, "rb");
        if (!f) return "<none>";
        char buf[64] = {};
        size_t n = std::fread(buf, 1, sizeof buf - 1, f);
        std::fclose(f);
        return std::string(buf, n);
    };
    EXPECT_EQ(read("ENGKOP.FNT"), "from fonts");
    EXPECT_EQ(read("OTHER.FNT"), "<none>");   // only the five names fall back
    EXPECT_EQ(read("HANKOP.FNT"), "<none>");  // nowhere at all
    std::ofstream("ENGKOP.FNT") << "from cwd";
    EXPECT_EQ(read("ENGKOP.FNT"), "from cwd");  // the current directory wins
    // Writing never goes to the fonts directory.
    FILE* w = dos_fopen("HGRKOP.FNT", "wb");
    ASSERT_NE(w, nullptr);
    std::fclose(w);
    EXPECT_TRUE(fs::exists(dir / "HGRKOP.FNT"));
    EXPECT_FALSE(fs::exists(dir / "fonts" / "HGRKOP.FNT"));
}

TEST_F(Dos, DefaultFontsDirectoryHoldsTheFonts) {
    // Unset, the fonts come from beside the binary or from the source tree.
    EXPECT_FALSE(pc::config().fonts_dir.empty());
    EXPECT_TRUE(fs::exists(fs::path(pc::config().fonts_dir) / "HANKOP.FNT")) << pc::config().fonts_dir;
    FILE* f = dos_fopen("HANKOP.FNT", "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    EXPECT_EQ(std::ftell(f), 12224);
    std::fclose(f);
}

}  // namespace
