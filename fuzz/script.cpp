// Arbitrary text as a key script: the parser must never read past its input,
// and what it gives back must hold together: steps in line order, bytes that
// are prefixes, make or break codes, an error on a line that exists.
#include <string_view>

#include "script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    int lines = 1;
    for (char c : text) lines += c == '\n';
    std::vector<front::Step> steps;
    front::ScriptError err;
    if (!front::parse_script(text, &steps, &err)) {
        if (err.line < 1 || err.line > lines || err.message.empty()) __builtin_trap();
        return 0;
    }
    int last = 0;
    for (const front::Step& s : steps) {
        if (s.line <= last || s.line > lines) __builtin_trap();
        last = s.line;
        for (size_t i = 0; i < s.bytes.size(); ++i) {
            uint8_t b = s.bytes[i];
            // A prefix is always followed by its grey key's code.
            if (b == 0xE0 && (i + 1 == s.bytes.size() || s.bytes[i + 1] == 0xE0)) __builtin_trap();
            if (b != 0xE0 && (b & 0x7F) == 0) __builtin_trap();
        }
        if (s.kind == front::Step::Kind::wait && !(s.ms >= 0 && s.ms <= front::max_wait_ms)) __builtin_trap();
        if ((s.kind == front::Step::Kind::shot || s.kind == front::Step::Kind::dump) && s.path.empty())
            __builtin_trap();
    }
    return 0;
}
