// The program's own modules: parts the editor binary loads only when they
// are needed (the window, the OpenType libraries), so that every other
// start maps none of their shared libraries.
#pragma once

#include <string>

namespace front {

// The module `file` beside the binary (a build tree) or where an installed
// tree keeps it, loaded once: its symbol `entry`, or null with *why.
void* module_entry(const char* file, const char* entry, std::string* why);

}  // namespace front
