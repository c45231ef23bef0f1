// build/glyphed convert: bitmap fonts from one format to another, without
// a window.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace front {

// args are the words after "convert". The exit code: 0 done, 1 failed
// (one line on err; OUT stays as it was), 2 bad command line.
int convert_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Writes bytes to path through the editor's safe save (pc::create_file),
// in path's place only when every byte is out and ready (if given) agrees.
// false with a reason; path stays as it was. A path written in place (a
// file with other links) is said on `say` before it is written.
bool replace_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error,
                  const std::function<bool(std::string*)>& ready = nullptr, std::ostream* say = nullptr);

}  // namespace front
