// The monitor's phosphor colours, for every front-end and the screenshots.
#include "machine.h"

namespace pc {

namespace {
struct PhosphorName {
    const char* name;
    uint32_t rgb;
};
// In the order of Phosphor.
constexpr PhosphorName phosphors[] = {{"white", 0xFFFFFF}, {"green", 0x33FF33}, {"amber", 0xFFB000}};
}  // namespace

bool phosphor_from_name(const std::string& name, Phosphor* out) {
    for (size_t i = 0; i < sizeof phosphors / sizeof phosphors[0]; ++i)
        if (name == phosphors[i].name) {
            *out = Phosphor(i);
            return true;
        }
    return false;
}

uint32_t phosphor_rgb(Phosphor ph) { return phosphors[int(ph)].rgb; }

}  // namespace pc
