// The set's file name, whether it changed since that file, and the
// window's title that says both.
#include <cstdio>
#include <cstring>

#include "hangul.h"
#include "main_ring.h"
#include "main_title.h"
#include "main_undo.h"

// Each set has its own name and clean version (SET's), put aside and
// brought back with it, so the title follows the set through undo.
static uint32_t blankstate;  // setversion when Alt+N made the set, still blank
static char shown[64];       // the title last given

void setclean(const char* name) {
    size_t n = strlen(name);
    if (n >= sizeof setname) n = sizeof setname - 1;
    memcpy(setname, name, n);
    setname[n] = 0;
    cleanstate = setversion;
}

int16_t changed(void) { return head != nullptr && setversion != cleanstate; }

void setblank(void) { blankstate = setversion; }

int16_t stillblank(void) { return setversion == blankstate; }

void retitle(void) {
    char title[sizeof shown];
    const char* name = setname[0] ? setname : "새 글꼴"_jh;
    if (head == nullptr)
        snprintf(title, sizeof title, "glyphed");
    else
        snprintf(title, sizeof title, "%s%s - glyphed", name, changed() ? "*" : "");
    if (strcmp(title, shown) == 0) return;
    strcpy(shown, title);
    pc_title(title);
}

void titlereset(void) {
    setname[0] = 0;
    cleanstate = blankstate = 0;
    shown[0] = 0;
}
