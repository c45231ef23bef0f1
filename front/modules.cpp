/*
 * Locates a module relative to the running binary, trying the binary's own directory before the
 * module directory, and returns the address of one symbol in it.
 */
#include "modules.h"

#include <dlfcn.h>
#include <unistd.h>

namespace front {

void* module_entry(const char* file, const char* entry, std::string* why) {
    char self[4096];
    // readlink adds no terminator, so the length it returns sizes the string.
    ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = len > 0 ? std::string(self, size_t(len)) : std::string();
    dir = dir.substr(0, dir.rfind('/') + 1);
    *why = std::string(file) + " not found";
    for (const std::string& path : {dir + file, dir + GLYPHED_MODULE_DIR "/" + file}) {
        if (access(path.c_str(), F_OK) != 0) continue;
        // Loaded again it is the same handle: dlopen counts, nothing more.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        void* sym = module ? dlsym(module, entry) : nullptr;
        if (sym) return sym;
        *why = dlerror();
    }
    return nullptr;
}

}  // namespace front
