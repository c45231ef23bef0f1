// Arbitrary file contents into the editor's loader: it must never crash or
// read past a block, and the set afterwards is either the file's (a
// glyph-set file: every record checked, one glyph per whole record; another
// font file: its reader's glyphs) or the one it had before.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

#include "library_start.h"
#include "formats.h"
#include "main_file.h"
#include "main_ring.h"
#include "screen.h"

namespace {

std::string path;

int16_t word(const uint8_t* p) { return (int16_t)uint16_t(p[0] | p[1] << 8); }

int nodes() {
    int n = 0;
    NODE* p = head;
    do {
        if (p->next->prev != p || p->prev->next != p) abort();
        p = p->next;
        n++;
    } while (p != head && n < 70000);
    return n;
}

// The set the loader finds before each file: two 8 x 8 glyphs, glyph 2 marked.
void oldset() {
    if (head != nullptr) eraseallnode();
    head = nullptr;
    fontx = fonty = 8;
    total = 2;
    if (!makeallnode()) abort();
    head->next->next->image[8] = 0x81;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pc::Config cfg;
    cfg.heap_bytes = 4ul << 20;
    libstart::boot(cfg);
    path = "/tmp/glyphed-fuzz-loader-" + std::to_string(getpid()) + ".gly";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    oldset();
    NODE* before = head;
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr || fwrite(data, 1, size, f) != size || fclose(f) != 0) abort();

    int16_t code = loadset(path.c_str());
    int gw, gh;
    if (code == LOAD_OK && formats::glyphset_records(data, size, &gw, &gh) == 0) {
        // Another font format: the set is what its reader gives.
        formats::GlyphSet s;
        std::string error;
        if (!formats::read_any(data, size, {}, &s, &error)) abort();
        if (s.width != fontx || s.height != fonty ||
            size_t(total) != std::min<size_t>(s.glyphs.size(), 32767))
            abort();
        if (nodes() != total + 1) abort();
    } else if (code == LOAD_OK) {
        // Only a file that starts with a good size and holds whole, checked records.
        if (size < 4) abort();
        int16_t x = word(data), y = word(data + 2);
        if (x != fontx || y != fonty || x < 1 || x > 300 || y < 1 || y > 300) abort();
        size_t r = blocksize(x, y);
        if (total < 1 || size_t(total) != size / r || nodes() != total + 1) abort();
        NODE* p = head->next;
        for (size_t k = 0; k < size_t(total); k++, p = p->next) {
            if (memcmp(p->image, data + k * r, r) != 0) abort();
            int16_t phase = word(p->image + 4);
            if (word(p->image) != x || word(p->image + 2) != y || phase < 0 || phase > 7 ||
                word(p->image + 6) != (phase + x - 1) / 8 + 1)
                abort();
        }
    } else {
        if (head != before || fontx != 8 || fonty != 8 || total != 2 || nodes() != 3) abort();
        if (head->next->next->image[8] != 0x81) abort();
    }
    remove(path.c_str());
    return 0;
}
