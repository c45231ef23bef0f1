// The key-state hook on vector 9.
#include "hangul.h"
#include "keyboard.h"

volatile uint8_t _KS[128];
volatile uint8_t _KE[128];
volatile uint8_t _KBHIT;
volatile uint8_t _KH[128];
interrupt_t oldKBD;
int16_t kbdinstalled;

void keyStatusCheck(void) {
    disable();
    uint8_t k = inportb(0x60);
    uint8_t scancode = uint8_t(k & ~SC_BREAK);
    if (k < SC_BREAK) {
        // A repeated make code of a held key changes nothing, so a press the
        // loop has not consumed yet is not counted twice; nor does the repeat
        // of a key held since before the hook went in.
        if (_KS[scancode] == 0 && _KH[scancode] == 0) {
            _KS[scancode] = 1;
            _KBHIT = scancode;
            _KE[scancode] = 1;
        }
    } else {
        // Prefixes 0xE0/0xE1 and controller replies land here too and only
        // clear the entry of their low seven bits.
        _KS[scancode] = 0;
        _KH[scancode] = 0;
    }
    outportb(0x20, 0x20);
    enable();
}

void setnewkbdint(void) {
    // What went up and down while the hook was out never reached _KS: start
    // from no key down, and a key still held from then counts only once it
    // is pressed again.
    for (int i = 0; i < 128; i++) {
        _KS[i] = 0;
        _KH[i] = (uint8_t)kbd_held((uint8_t)i);
    }
    oldKBD = dos_getvect(9);
    dos_setvect(9, keyStatusCheck);
    kbdinstalled = 1;
}

void setoldkbdint(void) {
    dos_setvect(9, oldKBD);
    kbdinstalled = 0;
}

void kbdexit(void) {
    if (kbdinstalled) setoldkbdint();
}
