// Files, commands and sets for the format tests.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats.h"

namespace fmttest {

// A file that can't be opened gives an empty vector, which the Unifont test takes as its cue to
// skip.
inline std::vector<uint8_t> slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string s = ss.str();
    return std::vector<uint8_t>(s.begin(), s.end());
}

inline void spit(const std::string& path, const std::vector<uint8_t>& d) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
}

inline bool sh(const std::string& command) { return std::system(command.c_str()) == 0; }

// True only if this process may read the file, not merely if it is there.
inline bool exists(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

inline bool tool(const char* name) { return sh(std::string("command -v ") + name + " >/dev/null 2>&1"); }

// A folder's entries, sorted, without the dot files.
inline std::vector<std::string> listdir(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    // readdir gives no set order, so sorting keeps runs alike; a missing folder yields an empty
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh folder of its own under /tmp.
inline std::string tempdir(const char* what) {
    // The process id keeps parallel test runs apart, but a second call with the same word in one
    // process wipes the first folder. The path goes to the shell unquoted, so the word must hold
    // no spaces.
    std::string d = "/tmp/glyphed-" + std::string(what) + "-" + std::to_string(getpid());
    sh("rm -rf " + d + " && mkdir -p " + d);
    return d;
}

inline formats::GlyphSet read(const std::vector<uint8_t>& d, const std::string& name = "",
                              formats::Format* found = nullptr) {
    formats::GlyphSet s;
    std::string error;
    formats::ReadOptions o;
    o.name = name;
    // Failure shows as width -1 with the message in font_name, which is why tests print font_name
    // when a size check fails.
    if (!formats::read_any(d.data(), d.size(), o, &s, &error, found)) s.width = -1, s.font_name = error;
    return s;
}

// A set of count glyphs of w x h with a pattern that differs from glyph to glyph.
inline formats::GlyphSet pattern(int w, int h, int count, bool codes) {
    formats::GlyphSet s;
    s.width = w;
    s.height = h;
    if (codes) s.registry = "ISO10646", s.encoding = "1";
    for (int k = 0; k < count; k++) {
        // Glyph k has column k % w solid plus a slanted scatter: in glyph 2 at width 8, column 2
        // is full and (4, 0) is inked, as 28 + 0 + 2 divides by 5.
        formats::Glyph g = formats::blank(s);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if ((x * 7 + y * 3 + k) % 5 == 0 || x == k % w) formats::set_ink(s, g, x, y);
        // Codes run on from 0x41, so the third glyph gets 0x43.
        if (codes) g.code = 0x41 + k;
        s.glyphs.push_back(g);
    }
    return s;
}

}  // namespace fmttest
