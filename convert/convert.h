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

// Writes bytes to path through a fresh temporary file beside it, created
// exclusively, renamed over path only when every byte is out and ready
// (if given) agrees. false with a reason; path stays as it was.
bool replace_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error,
                  const std::function<bool(std::string*)>& ready = nullptr);

}  // namespace front
