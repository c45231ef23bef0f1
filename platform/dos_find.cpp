// DOS's folder search (int 21h 4Eh and 4Fh): a folder's entries one by
// one, names in Johab. The whole folder is read at the first call, as DOS
// fills its transfer area, so the program may open files between calls.
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "devices.h"
#include "johab.h"

namespace {

struct Found {
    uint8_t attrib;
    uint32_t size;
    std::string name;  // Johab
};
std::vector<Found> found;

int fill(DOSFIND* f) {
    if (f->next >= found.size()) return -1;
    const Found& e = found[f->next++];
    f->attrib = e.attrib;
    f->size = e.size;
    std::memcpy(f->name, e.name.c_str(), e.name.size() + 1);
    return 0;
}

}  // namespace

int dos_findfirst(const char* folder, DOSFIND* f) {
    found.clear();
    f->next = 0;
    // The folder as a prefix of its entries' paths: "" or ending in '/'.
    std::string prefix = pc::host_name(folder);
    if (!prefix.empty() && prefix.back() != '/') prefix.push_back('/');
    DIR* d = opendir(prefix.empty() ? "." : prefix.c_str());
    if (d == nullptr) return -1;
    while (dirent* e = readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.') continue;  // hidden, and the folder itself
        char johab[sizeof f->name];
        size_t len = std::strlen(n);
        // No longer in Johab than in UTF-8; a name no DOS name spells is left out.
        if (len >= sizeof johab || johab::from_utf8(n, len, johab) < 0) continue;
        struct stat st;
        std::string full = prefix;
        full.append(n, len);
        if (stat(full.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            found.push_back({DOSATTR_DIR, 0, johab});
        else if (S_ISREG(st.st_mode))
            found.push_back({0, uint32_t(st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : st.st_size), johab});
    }
    closedir(d);
    return fill(f);
}

int dos_findnext(DOSFIND* f) { return fill(f); }
