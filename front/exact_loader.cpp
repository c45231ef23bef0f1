// The editor binary's exact jamo fit: forwarded to the exact fit's module,
// loaded at the first of them. Built into the binary in the place of
// jamofit/exact.cpp, so that glpk is never linked in.
#include "exact_module.h"
#include "modules.h"

namespace jamofit {

bool exact_pieces(const Layout& l, const std::vector<Cell>& target, const std::vector<uint8_t>& known,
                  Report* report, std::vector<Cell>* pieces, std::string* error) {
    static std::string why;
    static const ExactModule* m =
        static_cast<const ExactModule*>(front::module_entry("glyphed-exact.so", "glyphed_exact", &why));
    if (!m) return *error = "no exact fit (" + why + ")", false;
    return m->exact_pieces(l, target, known, report, pieces, error);
}

}  // namespace jamofit
