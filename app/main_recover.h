// Recovery: no end loses a changed set.
#pragma once

#include <cstdint>

void offerrecovery(void);  // at start-up: the sets earlier runs kept, one taken back if the user wants
void keeprecovery(void);   // at every end: a changed set is kept, else the kept file goes
int16_t quitkept(void);    // Alt+X: keeprecovery; 0 when no place took the set: the editor goes on
int16_t letgo(void);       // 1 when the set may be replaced: unchanged, or the user lets it go
void recoveryreset(void);
