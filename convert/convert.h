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

// Where a file's bytes go a piece at a time: false with a reason stops.
using Write = std::function<bool(const uint8_t* d, size_t n, std::string* error)>;
// Writes to path through the editor's safe save (pc::create_file): make
// hands the file's bytes to the Write it is given, and path is replaced only
// when make is done and agrees. false with a reason; path stays as it was.
// A path written in place (a file with other links) is said on `say` before
// it is written.
bool replace_file(const std::string& path, const std::function<bool(const Write&, std::string*)>& make,
                  std::string* error, std::ostream* say = nullptr);

}  // namespace front
