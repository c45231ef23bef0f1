// The keyboard and its controller: scan-code bytes wait here until a poll
// point raises IRQ 1 for one of them; port 0x60 then reads that byte. Also
// the interrupt controller's command port, which only counts EOIs.
//
// The controller also follows which keys the bytes it has passed leave down,
// whoever was in vector 9 to take them: a handler that takes the keyboard
// over learns from it what was pressed and let go while it was out.
#include <deque>

#include "devices.h"

namespace {
std::deque<uint8_t> queue;
uint8_t data;
bool in_irq;
unsigned long eois;
double last_activity;
pc::dev::KeysDown down;
unsigned long delivered;

// One passed byte into the down state, as the BIOS reads sequences.
void follow(uint8_t k) {
    if (down.e1_left > 0) {  // Pause: E1 1D 45 E1 9D C5, no key of its own
        --down.e1_left;
        return;
    }
    if (k == 0xE1) {
        down.e1_left = 2;
        return;
    }
    if (k == 0xE0) {
        down.e0 = true;
        return;
    }
    bool grey = down.e0;
    down.e0 = false;
    if (k == 0xFA || k == 0xFE || k == 0xFF || k == 0x00) return;  // controller replies
    (grey ? down.grey : down.plain)[k & 0x7F] = !(k & 0x80);
}
}  // namespace

int kbd_held(uint8_t code) {
    code &= 0x7F;
    return down.plain[code] || down.grey[code];
}

namespace pc {

void kbd_send(uint8_t byte) {
    queue.push_back(byte);
    last_activity = clock_ms();
}

size_t kbd_pending() { return queue.size(); }

bool kbd_deliver() {
    // IRQ 1 waits while interrupts are off and while its handler runs.
    if (queue.empty() || in_irq || !dev::interrupts_enabled()) return false;
    data = queue.front();
    queue.pop_front();
    last_activity = clock_ms();
    // Counted once the handler is done, so while it runs the state is the
    // one before its byte.
    struct Leave {
        ~Leave() {
            in_irq = false;
            follow(data);
            ++delivered;
        }
    } leave;
    in_irq = true;
    dev::raise_interrupt(9);
    return true;
}

unsigned long eoi_count() { return eois; }

namespace dev {

void kbdc_reset() {
    queue.clear();
    data = 0;
    in_irq = false;
    eois = 0;
    last_activity = 0;
    down = KeysDown{};
    delivered = 0;
}

const KeysDown& kbdc_down() { return down; }
unsigned long kbdc_delivered() { return delivered; }

uint8_t kbdc_data() { return data; }

void pic_command(uint8_t value) {
    if (value == 0x20) ++eois;
}

double kbdc_last_activity_ms() { return last_activity; }

}  // namespace dev
}  // namespace pc
