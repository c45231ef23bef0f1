// Bringing the library up on the stand-in as the editor does, for tests,
// fuzz targets and benchmarks; and the check that drawing stayed inside
// the display memory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hangul.h"
#include "machine.h"

namespace libstart {

// Link the Hercules driver, initialise for mode 1, select the device.
inline void start_library() {
    linkhan(_stdhan_HGC_all_link);
    inithan(initstdhan, 1, nullptr, nullptr);
    selecthan(_all_select, _autoselect(_hanmode));
}

// A fresh machine with the library started on it.
inline void boot(const pc::Config& cfg = pc::Config{}) {
    pc::reset(cfg);
    start_library();
}

// The editor's five fonts into slot 1, found by name through the stand-in's
// file layer. 0 when all five loaded.
inline int load_editor_fonts() {
    return loadhanfont(1, "HANKOP.FNT", &_hinfo10x4x4) | loadhgrfont(1, "HGRKOP.FNT") |
           loadkssfont(1, "KSSKOP.FNT") | loadengfont(1, "ENGKOP.FNT") | loadegrfont(1, "EGRKOP.FNT");
}

// The committed Hangul and Latin fonts, read once into host memory and
// handed to the current window directly (not through the registry), so that
// a later machine reset, which empties the far heap, cannot take them away.
// False when the files are not there.
inline bool register_host_fonts() {
    static auto read = [](const char* name) {
        const char* src = std::getenv("GLYPHED_SOURCE");
        std::string path =
            (src ? std::string(src) + "/fonts/" : std::string(GLYPHED_SOURCE_FONTS "/")) + name;
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    static std::vector<uint8_t> han = read("HANKOP.FNT"), eng = read("ENGKOP.FNT");
    static linkedin_hanfont_t hanfont;
    if (han.size() != 12224 || eng.size() != 2048) return false;
    hanfont = {han.data(), han.data() + 10 * 608, han.data() + 10 * 608 + 4 * 672, _fontindex10x4x4};
    registerhanfont(&hanfont);
    registerengfont(eng.data());
    return true;
}

// Everything of emulated memory but the two Hercules display pages.
class OutsideDisplay {
  public:
    static constexpr size_t pages_begin = 0xB0000, pages_end = 0xC0000;

    void take() { snapshot(&before_); }

    // Aborts, naming the first changed address, if anything outside the
    // pages differs from what take() saw.
    void check() const {
        std::vector<uint8_t> now;
        snapshot(&now);
        if (now == before_) return;
        for (size_t i = 0; i < now.size(); ++i)
            if (now[i] != before_[i]) {
                size_t addr = i < pages_begin ? i : i + (pages_end - pages_begin);
                std::fprintf(stderr, "memory outside the display pages changed at %05zX\n", addr);
                break;
            }
        std::abort();
    }

  private:
    static void snapshot(std::vector<uint8_t>* out) {
        const uint8_t* m = pc::memory();
        out->assign(m, m + pages_begin);
        out->insert(out->end(), m + pages_end, m + pc::memory_size);
    }
    std::vector<uint8_t> before_;
};

}  // namespace libstart
