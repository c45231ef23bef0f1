// The browser and node builds have no glpk: no exact fit.
#include "problem.h"

namespace jamofit {

bool exact_pieces(const Layout&, const std::vector<Cell>&, const std::vector<uint8_t>&, Report*,
                  std::vector<Cell>*, std::string* error) {
    *error = "this build has no exact fit (it needs glpk)";
    return false;
}

}  // namespace jamofit
