// The keyboard and its controller: scan-code bytes wait here until a poll
// point raises IRQ 1 for one of them; port 0x60 then reads that byte. Also
// the interrupt controller's command port, which only counts EOIs.
#include <deque>

#include "devices.h"

namespace {
std::deque<uint8_t> queue;
uint8_t data;
bool in_irq;
unsigned long eois;
double last_activity;
}  // namespace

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
    struct Leave {
        ~Leave() { in_irq = false; }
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
}

uint8_t kbdc_data() { return data; }

void pic_command(uint8_t value) {
    if (value == 0x20) ++eois;
}

double kbdc_last_activity_ms() { return last_activity; }

}  // namespace dev
}  // namespace pc
