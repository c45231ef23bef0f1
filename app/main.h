// MAIN: start-up and the command loop over the key states.
#pragma once

void keycheck(void);
