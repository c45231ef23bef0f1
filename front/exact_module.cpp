// The module's one entry (linked -Bsymbolic: its own exact fit, not the
// binary's forwarder of the same name). The rest of the jamo fit it takes
// from the binary.
#include "exact_module.h"

extern "C" const ExactModule glyphed_exact = {jamofit::exact_pieces};
