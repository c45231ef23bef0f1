// The host command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace {

// Puts a program name in front, as parse_options takes an argc and argv pair. The vector is a
// copy, so a caller's table of cases stays as it was.
bool parse(std::vector<const char*> args, front::Options* o, std::string* err) {
    args.insert(args.begin(), "glyphed");
    return front::parse_options(int(args.size()), args.data(), o, err);
}

}  // namespace

TEST(Options, Defaults) {
    front::Options o;
    std::string err;
    ASSERT_TRUE(parse({}, &o, &err));
    EXPECT_FALSE(o.headless);
    EXPECT_FALSE(o.help);
    EXPECT_EQ(o.adapter, pc::Adapter::hercules);
    // 8 MiB, or 8388608 bytes.
    EXPECT_EQ(o.heap_bytes, 8ul * 1024 * 1024);
    EXPECT_EQ(o.timeout_s, 10);
    EXPECT_EQ(o.scale, 0);  // the window picks the largest that fits
    EXPECT_EQ(o.phosphor, pc::Phosphor::white);
}

// Mixes "--name value" and "--name=value" on one line, so an option that takes the next word must
// not swallow the one after it.
TEST(Options, EveryOptionBothSpellings) {
    front::Options o;
    std::string err;
    ASSERT_TRUE(parse({"--headless", "--script", "s.txt", "--adapter", "ega-mono", "--heap=1000", "--timeout",
                       "2.5", "--scale=3", "--phosphor", "amber"},
                      &o, &err))
        << err;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_EQ(o.adapter, pc::Adapter::ega_mono);
    EXPECT_EQ(o.heap_bytes, 1000u);
    EXPECT_EQ(o.timeout_s, 2.5);
    EXPECT_EQ(o.scale, 3);
    EXPECT_EQ(o.phosphor, pc::Phosphor::amber);

    ASSERT_TRUE(parse({"--adapter=vga", "--heap", "0", "--phosphor=green"}, &o, &err)) << err;
    EXPECT_EQ(o.adapter, pc::Adapter::vga);
    // A heap of 0 is a valid size, unlike a timeout or scale of 0.
    EXPECT_EQ(o.heap_bytes, 0u);
    EXPECT_EQ(o.phosphor, pc::Phosphor::green);

    // --help wins over whatever else is wrong with the line.
    ASSERT_TRUE(parse({"--headless", "--help"}, &o, &err));
    // Without --help this line would be refused, as --headless needs a script.
    EXPECT_TRUE(o.help);
}

// A plain substring search, so wording and layout may change freely. The list is kept by hand: a
// new option or value has to be added here to be checked.
TEST(Options, HelpListsEveryOption) {
    std::string help = front::usage_text();
    for (const char* opt :
         {"--headless", "--script", "--adapter", "hercules", "mda", "ega", "ega-mono", "vga", "--heap",
          "--timeout", "--scale", "--phosphor", "green", "amber", "--help"})
        EXPECT_NE(help.find(opt), std::string::npos) << opt;
}

// The texts are compared whole, so changing a message or a limit means changing its row. A number
// must use up its entire value, which refuses 8M and 2x. The heap limit is 1024 * 1024 * 1024,
// which 2000000000 exceeds. nan has a row because it compares false with everything, so a test for
// "0 or less" alone would let it through.
TEST(Options, BadLinesGiveOneLineErrors) {
    const struct {
        std::vector<const char*> args;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"file.gly"}, "unknown option 'file.gly'"},
        {{"--scale"}, "--scale needs a value"},
        {{"--adapter", "cga"}, "bad value 'cga' for --adapter (hercules, mda, ega, ega-mono or vga)"},
        {{"--heap", "-1"}, "bad value '-1' for --heap (bytes, at most 1073741824)"},
        {{"--heap", "8M"}, "bad value '8M' for --heap (bytes, at most 1073741824)"},
        {{"--heap", "2000000000"}, "bad value '2000000000' for --heap (bytes, at most 1073741824)"},
        {{"--timeout", "0"}, "bad value '0' for --timeout (seconds, more than 0)"},
        {{"--timeout", "nan"}, "bad value 'nan' for --timeout (seconds, more than 0)"},
        {{"--scale", "0"}, "bad value '0' for --scale (1 to 16)"},
        {{"--scale=2x"}, "bad value '2x' for --scale (1 to 16)"},
        {{"--phosphor", "blue"}, "bad value 'blue' for --phosphor (white, green or amber)"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--headless"}, "--headless needs --script FILE"},
        {{"--script", "s.txt"}, "--script needs --headless"},
        {{"--headless", "--script="}, "bad value '' for --script (a file name)"},
    };
    for (const auto& c : cases) {
        // Fresh for each row, so no option or message carries over from the row before.
        front::Options o;
        std::string err;
        EXPECT_FALSE(parse(c.args, &o, &err)) << c.error;
        EXPECT_EQ(err, c.error);
        EXPECT_EQ(err.find('\n'), std::string::npos);
    }
}
