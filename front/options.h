// The host command line of build/glyphed.
#pragma once

#include <string>

#include "machine.h"

namespace front {

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    std::string script;
    pc::Adapter adapter = pc::Adapter::hercules;
    unsigned long heap_bytes = 8ul * 1024 * 1024;
    double timeout_s = 10;
    int scale = 0;  // 0: the largest that fits the screen
    pc::Phosphor phosphor = pc::Phosphor::white;
};

// Accepts "--name value" and "--name=value". False with a one-line *error.
bool parse_options(int argc, const char* const* argv, Options* out, std::string* error);
const char* usage_text();

}  // namespace front
