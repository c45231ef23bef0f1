// Numbers on the command line and in key scripts: the whole word or nothing.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>

namespace number {

// True when all of s is one number of type T; "", "5ms", " 5" and an
// out-of-range value are not.
template <class T>
bool parse(std::string_view s, T* v) {
    if constexpr (std::is_floating_point_v<T>) {
        // strtod: the wasm builds' library has no floating from_chars.
        std::string t(s);
        char* end = nullptr;
        *v = T(std::strtod(t.c_str(), &end));
        return !t.empty() && end == t.c_str() + t.size() && std::isfinite(*v);
    } else {
        auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
        return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
    }
}

}  // namespace number
