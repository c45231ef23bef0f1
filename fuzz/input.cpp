// Fuzzer bytes as one line edit through the BIOS keyboard: options, limit,
// position, initial text and keys. Any broken rule of the line, a byte
// changed outside the buffer or a saved copy not given back ends the run.
#include <cstdio>
#include <cstdlib>

#include "line_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace intest;
    fresh_input();
    std::string problem;
    try {
        problem = run_line_session(data, size);
    } catch (const pc::NoInput&) {
        problem = "the edit did not end at Enter or Esc";
    }
    if (!problem.empty()) {
        fprintf(stderr, "line editor: %s\n", problem.c_str());
        abort();
    }
    return 0;
}
