// The editor's entry point.
#include "hangul.h"

int pcmain(void)
{
    return 1;
}
