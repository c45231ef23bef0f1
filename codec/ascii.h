// ASCII case, for names and keywords that are ASCII by definition (DOS
// names, format words, key names): the C library's would follow the locale.
#pragma once

#include <string>
#include <string_view>

namespace ascii {

constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

inline std::string lowered(std::string s) {
    for (char& c : s) c = lower(c);
    return s;
}
inline std::string uppered(std::string s) {
    for (char& c : s) c = upper(c);
    return s;
}

constexpr bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace ascii
