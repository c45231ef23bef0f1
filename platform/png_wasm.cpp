// The wasm builds have no libpng: a script's `shot` fails there with the
// player's own message (the page takes its screenshots from the canvas).
#include "machine.h"

namespace pc {

bool write_png(const std::string&, const uint8_t*, Phosphor) { return false; }

}  // namespace pc
