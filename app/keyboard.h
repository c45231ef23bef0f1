// KEYBOARD: the key-state hook on the keyboard interrupt. The handler keeps
// one byte per scan code, 1 while the key is down; the command loops poll
// and clear it.
#pragma once

#include <cstdint>

#include "pc.h"

extern volatile uint8_t _KS[128];  // key states, cleared by the loops to consume a press
extern volatile uint8_t _KE[128];  // set with every _KS entry, never cleared
extern volatile uint8_t _KBHIT;    // scan code of the last key whose entry was set
extern volatile uint8_t _KH[128];  // held when the hook went in: make codes ignored until the break
extern interrupt_t oldKBD;         // vector 9 before setnewkbdint

void keyStatusCheck(void);
void setnewkbdint(void);
void setoldkbdint(void);

// Nonzero while keyStatusCheck is in vector 9.
extern int16_t kbdinstalled;
// Exit handler: puts the old vector back if the hook is still in.
void kbdexit(void);
