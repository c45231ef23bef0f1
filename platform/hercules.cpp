// The Hercules graphics card on ports 0x3B4-0x3BF, and what its monitor
// shows. On the mda profile the same ports answer without graphics and
// without a moving retrace bit; the EGA/VGA profiles have other adapters
// there (see video_bios.cpp), which never show the Hercules bitmap.
#include <cstring>

#include "devices.h"

namespace {
using pc::Adapter;

Adapter adapter = Adapter::hercules;
pc::HerculesState st;
unsigned long status_reads;
bool (*status_override)(unsigned long read);
unsigned long override_reads;
// The BIOS's 80 x 25 monochrome text values for the CRT controller.
constexpr uint8_t text_crtc[18] = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19, 0x02,
                                   0x0D, 0x0B, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

bool has_mono_ports() { return adapter == Adapter::hercules || adapter == Adapter::mda; }

// Graphics needs the configuration switch to allow it, as on the card;
// page 1 needs the switch's upper-32K bit.
bool graphics_shown() {
    return adapter == Adapter::hercules && (st.mode & 0x0A) == 0x0A && (st.config & 0x01);
}
uint32_t shown_page() { return (st.mode & 0x80) && (st.config & 0x02) ? 0xB8000 : 0xB0000; }
// Line y of the page: the card interleaves four banks of 8K.
const uint8_t* page_line(int y) { return pc::memory() + shown_page() + 0x2000 * (y % 4) + 80 * (y / 4); }

}  // namespace

namespace pc {

void screen_bitmap(uint8_t* out) {
    if (!graphics_shown()) {
        std::memset(out, 0, size_t(screen_w) * screen_h);
        return;
    }
    // Eight pixels a byte, bit 7 leftmost: one table of eight-byte runs.
    static const auto runs = [] {
        struct Table {
            uint8_t px[256][8];
        } t{};
        for (int v = 0; v < 256; ++v)
            for (int b = 0; b < 8; ++b) t.px[v][b] = (v >> (7 - b)) & 1;
        return t;
    }();
    for (int y = 0; y < screen_h; ++y) {
        const uint8_t* row = page_line(y);
        uint8_t* o = out + size_t(y) * screen_w;
        for (int i = 0; i < screen_w / 8; ++i) std::memcpy(o + 8 * i, runs.px[row[i]], 8);
    }
}

bool screen_is_graphics() { return graphics_shown(); }

void screen_lines(uint8_t* out) {
    if (!graphics_shown()) {
        std::memset(out, 0, size_t(screen_line_bytes) * screen_h);
        return;
    }
    for (int y = 0; y < screen_h; ++y)
        std::memcpy(out + size_t(y) * screen_line_bytes, page_line(y), screen_line_bytes);
}

const uint8_t* screen_line(int y) { return graphics_shown() ? page_line(y) : nullptr; }

HerculesState hercules_state() { return st; }

void hercules_status_override(bool (*fn)(unsigned long read)) {
    status_override = fn;
    override_reads = 0;
}

namespace dev {

void hercules_reset(Adapter a) {
    adapter = a;
    st = HerculesState{};
    status_reads = 0;
    status_override = nullptr;
    if (has_mono_ports()) hercules_text_mode();
}

uint32_t hercules_graphics_page() { return graphics_shown() ? shown_page() : 0; }

void hercules_text_mode() {
    if (!has_mono_ports()) return;
    std::memcpy(st.crtc, text_crtc, sizeof st.crtc);
    st.mode = 0x29;  // high-resolution text, video on, blink
    mouse_screen_changed();
}

bool hercules_in(uint16_t port, uint8_t* value) {
    if (!has_mono_ports()) return false;
    switch (port) {
    case 0x3B5:
        // Only the cursor and start-address registers (12-17) read back.
        *value = st.crtc_index >= 12 && st.crtc_index < 18 ? st.crtc[st.crtc_index] : 0xFF;
        return true;
    case 0x3BA: {
        if (status_override) {
            *value = status_override(override_reads++) ? 0x80 : 0x00;
            return true;
        }
        // The retrace is modelled per read, so a probe loop sees it move
        // the same way on every run.
        unsigned phase = unsigned(status_reads++ % retrace_period_reads);
        bool retrace = adapter == Adapter::hercules && phase >= retrace_period_reads - retrace_reads;
        *value = retrace ? 0x80 : 0x00;
        return true;
    }
    default: return false;
    }
}

bool hercules_out(uint16_t port, uint8_t value) {
    if (!has_mono_ports()) return false;
    switch (port) {
    case 0x3B4: st.crtc_index = value; return true;
    case 0x3B5:
        if (st.crtc_index < 18) st.crtc[st.crtc_index] = value;
        return true;
    case 0x3B8: {
        bool was = graphics_shown();
        uint32_t page = shown_page();
        st.mode = value;
        if (was != graphics_shown() || page != shown_page()) mouse_screen_changed();
        return true;
    }
    case 0x3BF: {
        bool was = graphics_shown();
        if (adapter != Adapter::hercules) return false;
        st.config = value;
        if (was != graphics_shown()) mouse_screen_changed();
        return true;
    }
    default: return false;
    }
}

}  // namespace dev
}  // namespace pc
