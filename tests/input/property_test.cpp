// Random edits of random lines through the BIOS keyboard: the line keeps
// its rules after every key, the screen shows the line after every key,
// nothing outside the buffer changes, and Esc with the saved copy gives the
// initial text back exactly.
#include <random>

#include "input_fixture.h"
#include "line_session.h"

namespace {

using namespace intest;

class LineProperty : public Input {};

TEST_F(LineProperty, RandomEditsKeepTheLineWhole) {
    std::mt19937 rng(20261220);
    for (int run = 0; run < 600; ++run) {
        std::vector<uint8_t> bytes(size_t(8 + rng() % 120));
        for (uint8_t& b : bytes) b = uint8_t(rng());
        settle();
        input_defaults();
        std::string problem = run_line_session(bytes.data(), bytes.size());
        ASSERT_EQ(problem, "") << "run " << run;
    }
}

}  // namespace
