// Numbers on the command line and in key scripts: the whole word or nothing.
#pragma once

#include <charconv>
#include <string_view>

namespace front {

// True when all of s is one number of type T; "", "5ms", " 5" and an
// out-of-range value are not.
template <class T>
bool parse_number(std::string_view s, T* v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace front
