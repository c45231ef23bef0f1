// Shared set-up for the keyboard-input tests: the machine and typist of
// typist.h, and a fresh full-screen window with the fonts before every test.
#pragma once

#include <gtest/gtest.h>

#include "typist.h"

namespace intest {

inline std::string source_dir() {
    const char* s = std::getenv("GLYPHED_SOURCE");
    return s ? s : ".";
}

class Input : public ::testing::Test {
  protected:
    void SetUp() override {
        // lets go of anything a stalled test left held, and drops its keys
        fresh_input();
        _hclrscr(0, 0, 640, 400, 0);
    }
    void TearDown() override {
        pc::set_frontend(nullptr);
        EXPECT_EQ(typist.unknown, "") << "keys that no key types";
        typist.unknown.clear();
    }
};

}  // namespace intest
