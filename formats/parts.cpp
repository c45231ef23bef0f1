// Large fonts are read in a few parts at once.
#include <algorithm>
#include <system_error>
#include <thread>

#include "internal.h"

namespace formats {

unsigned parts_for(size_t bytes) {
    // Threads pay only for a large file, and a browser build has none.
#ifdef __EMSCRIPTEN__
    (void)bytes;
    return 1;
#else
    if (bytes < (size_t(1) << 20)) return 1;
    return std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
#endif
}

void in_parts(size_t count, const std::function<void(size_t)>& fn) {
    std::vector<std::thread> workers;
    size_t started = 1;
    try {
        for (; started < count; started++) workers.emplace_back(fn, started);
    } catch (const std::system_error&) {
        // No more threads: the rest one after another.
        for (size_t i = started; i < count; i++) fn(i);
    }
    if (count > 0) fn(0);
    for (std::thread& t : workers) t.join();
}

std::vector<const char*> cut_lines(const char* begin, const char* end, unsigned parts, const char* mark) {
    std::vector<const char*> cuts = {begin};
    size_t size = size_t(end - begin), m = strlen(mark);
    for (unsigned i = 1; i < parts; i++) {
        const char* at = std::max(begin + size * i / parts, cuts.back());
        const char* found = std::search(at, end, mark, mark + m);
        if (found == end) break;
        cuts.push_back(found + 1);
    }
    cuts.push_back(end);
    return cuts;
}

}  // namespace formats
