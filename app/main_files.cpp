// The file list under the prompt of Alt+L, Alt+S and Alt+W: the folder's
// folders and files, sorted, the font files marked with their format. The
// arrows, PgUp and PgDn put an entry on the answer line, Enter takes the
// line (a folder is entered), and a click on an entry takes it; typing
// works as in any prompt.
#include <cstdlib>
#include <cstring>

#include "dialog.h"
#include "fontfile.h"
#include "hangul.h"
#include "main_files.h"
#include "main_mouse.h"
#include "main_ring.h"
#include "screen.h"

enum {
    LIST_ROWS = 9,
    LIST_TOP = 222,   // the first row's y
    NAME_CELLS = 38,  // a name's column
    MARK_X = 424,     // the format's, eight cells up to the frame
    MAX_ENTRIES = 1000,
    NAMES_BYTES = 32000,
    HEAD_BYTES = 4096,  // what a file's format is told by
    KEY_CLICK = 0x7F00,  // the key a click on an entry gives the line editor
};
static const area LIST_BOX = {100, 200, 500, 398};

typedef struct {
    uint16_t name;     // offset in names
    uint8_t dir;       // 1 a folder
    const char* kind;  // the format's word, null for none read
} ENTRY;

static ENTRY* entries;
static char* names;
static int16_t count, top, sel;  // entries, the first shown, the one on the line (-1 none)
static char folder[FILE_NAME];   // the folder listed, "" or ending in a backslash
static char online[31];          // what the line got from the list, to tell it from typing
static int16_t clicked;          // the entry a click chose, -1 none

static const char* nameof(int16_t i) { return names + entries[i].name; }

static int lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Folders first, ".." before them; then by name, Latin letters in either
// case alike.
static int compare(const void* a, const void* b) {
    const ENTRY* x = (const ENTRY*)a;
    const ENTRY* y = (const ENTRY*)b;
    if (x->dir != y->dir) return y->dir - x->dir;
    const char *p = names + x->name, *q = names + y->name;
    int up = (strcmp(q, "..") == 0) - (strcmp(p, "..") == 0);
    if (up) return up;
    const unsigned char *u = (const unsigned char*)p, *v = (const unsigned char*)q;
    while (*u && lower(*u) == lower(*v)) u++, v++;
    int d = lower(*u) - lower(*v);
    return d ? d : strcmp(p, q);
}

// The bytes of the longest start of n in whole characters that takes at
// most `cells` cells.
static int16_t fitbytes(const char* n, int16_t cells) {
    int16_t len = 0;
    while (n[len]) {
        int16_t step = (uint8_t)n[len] >= 0x80 && n[len + 1] ? 2 : 1;
        if (len + step > cells) break;
        len = (int16_t)(len + step);
    }
    return len;
}

// n as far as `cells` cells hold it, a ~ at the end when cut.
static void cutname(char* out, const char* n, int16_t cells) {
    int16_t len = fitbytes(n, cells);
    if (n[len]) len = fitbytes(n, (int16_t)(cells - 1));
    memcpy(out, n, (size_t)len);
    strcpy(out + len, n[len] ? "~" : "");
}

static int16_t addentry(const char* name, uint8_t dir, const char* kind, uint16_t* used) {
    size_t n = strlen(name) + 1;
    if (count >= MAX_ENTRIES || *used + n > NAMES_BYTES) return 0;
    memcpy(names + *used, name, n);
    entries[count].name = *used;
    entries[count].dir = dir;
    entries[count].kind = kind;
    *used = (uint16_t)(*used + n);
    count++;
    return 1;
}

// The format of a file, by its first bytes.
static const char* kindof(const char* name, uint32_t size) {
    static uint8_t head[HEAD_BYTES];
    char path[FILE_NAME * 2];
    snprintf(path, sizeof path, "%s%s", folder, name);
    FILE* f = dos_fopen(path, "rb");
    if (f == nullptr) return nullptr;
    size_t n = fread(head, 1, sizeof head, f);
    fclose(f);
    return fontin_kind(head, (uint32_t)n, size, name);
}

static void readfolder(void) {
    count = top = 0;
    sel = -1;
    uint16_t used = 0;
    addentry("..", 1, nullptr, &used);
    DOSFIND f;
    for (int r = dos_findfirst(folder, &f); r == 0; r = dos_findnext(&f))
        if (!addentry(f.name, f.attrib & DOSATTR_DIR ? 1 : 0,
                      f.attrib & DOSATTR_DIR ? nullptr : kindof(f.name, f.size), &used))
            break;
    qsort(entries, (size_t)count, sizeof *entries, compare);
}

// ---- Drawing -----------------------------------------------------------------

static void drawrow(int16_t k) {
    int16_t i = top + k, y = LIST_TOP + 16 * k;
    int16_t on = i == sel;
    hsolidbarpxy(104, y, 496, y + 15, on ? 15 : 0);
    if (i >= count) return;
    char text[NAME_CELLS + 2];
    cutname(text, nameof(i), NAME_CELLS);
    hsetreverse(on);
    hprintfpxy(110, y, "%s", text);
    hprintfpxy(MARK_X, y, "%.8s", entries[i].dir ? "폴더"_jh : entries[i].kind ? entries[i].kind : "");
    hsetreverse(0);
}

static void drawnote(const char* text) {
    hsolidbarpxy(104, 381, 496, 396, 0);
    hprintfpxy(110, 381, "%s", text);
}

static void drawlist(void) {
    hsolidbarpxy(LIST_BOX.x1, LIST_BOX.y1, LIST_BOX.x2, LIST_BOX.y2, 0);
    hbox(LIST_BOX.x1 + 1, LIST_BOX.y1 + 1, LIST_BOX.x2 - 1, LIST_BOX.y2 - 1, 15);
    // With slashes: the Latin font draws no backslash.
    char shown[NAME_CELLS + 2];
    cutname(shown, folder[0] ? folder : ".", NAME_CELLS);
    for (int16_t i = 0; shown[i]; i += (uint8_t)shown[i] >= 0x80 && shown[i + 1] ? 2 : 1)
        if (shown[i] == '\\') shown[i] = '/';
    hprintfpxy(110, 205, "폴더 : %s"_jh, shown);
    for (int16_t k = 0; k < LIST_ROWS; k++) drawrow(k);
    drawnote(count > LIST_ROWS ? "화살표, PgUp/PgDn 으로 고르고 Enter"_jh : "");
}

// ---- The line editor's hooks ---------------------------------------------------

// Entry i onto the answer line, as far as the field holds it.
static void putonline(int16_t i) {
    const char* n = nameof(i);
    int16_t len = fitbytes(n, _max);
    drawnote(n[len] ? "칸보다 긴 이름: Enter 로 전부 씁니다"_jh : "");
    memset(_str, 0, (size_t)_max + 1);
    memcpy(_str, n, (size_t)len);
    memcpy(online, n, (size_t)len);
    online[len] = 0;
    _curp = len;
    _lastp = 0;
}

static void pick(int16_t i) {
    if (count == 0) return;
    if (i < 0) i = 0;
    if (i >= count) i = (int16_t)(count - 1);
    int16_t was = sel;
    sel = i;
    if (sel < top || sel >= top + LIST_ROWS) {
        top = sel < top ? sel : (int16_t)(sel - LIST_ROWS + 1);
        for (int16_t k = 0; k < LIST_ROWS; k++) drawrow(k);
    } else {
        if (was >= top && was < top + LIST_ROWS) drawrow((int16_t)(was - top));
        drawrow((int16_t)(sel - top));
    }
    putonline(sel);
}

static void listkey(int16_t* key) {
    if (key == nullptr) return;
    switch (*key) {
    case SC_UP << 8: pick(sel < 0 ? 0 : (int16_t)(sel - 1)); break;
    case SC_DOWN << 8: pick((int16_t)(sel + 1)); break;
    case SC_PGUP << 8: pick(sel < 0 ? 0 : (int16_t)(sel - LIST_ROWS)); break;
    case SC_PGDN << 8: pick((int16_t)(sel < 0 ? LIST_ROWS - 1 : sel + LIST_ROWS)); break;
    case KEY_CLICK:
        if (clicked >= 0) {
            pick(clicked);
            *key = _key.enter;
        }
        break;
    }
}

// While the line editor waits: a click on an entry chooses it, the wheel
// scrolls the list.
static void listmouse(void) {
    readmouse();
    if (mouse.wheel != 0 && count > 0) {
        int16_t t = (int16_t)(top + 3 * mouse.wheel), last = (int16_t)(count > LIST_ROWS ? count - LIST_ROWS : 0);
        top = t < 0 ? 0 : t > last ? last : t;
        for (int16_t k = 0; k < LIST_ROWS; k++) drawrow(k);
    }
    if (!mouse.pressed[0]) return;
    int16_t x = mouse.pressx[0], y = mouse.pressy[0];
    if (!inside(x, y, 104, LIST_TOP, 496, LIST_TOP + 16 * LIST_ROWS - 1)) return;
    int16_t i = (int16_t)(top + (y - LIST_TOP) / 16);
    if (i >= count) return;
    clicked = i;
    REGS r;
    r.h.ah = 0x05;  // the click goes to the line editor as a key
    r.x.cx = KEY_CLICK;
    int86(0x16, &r, &r);
}

// ---- The dialog ------------------------------------------------------------------

// Folder f joined with entry name n: "..", a folder (dir), or a file; a
// folder ends in a backslash. 0 when that is longer than a name can be.
static int16_t join(char* out, const char* f, const char* n, int16_t dir) {
    size_t fl = strlen(f);
    if (strcmp(n, "..") == 0) {
        // Back out of the last folder, unless it is itself a way up.
        size_t end = fl > 0 ? fl - 1 : 0, start = end;
        while (start > 0 && f[start - 1] != '\\') start--;
        if (fl > 0 && !(end - start == 2 && f[start] == '.' && f[start + 1] == '.')) {
            memcpy(out, f, start);
            out[start] = 0;
            return 1;
        }
    }
    const char* tail = dir ? "\\" : "";
    size_t nl = strlen(n), tl = strlen(tail);
    if (fl + nl + tl >= FILE_NAME) return 0;
    memcpy(out, f, fl);
    memcpy(out + fl, n, nl);
    memcpy(out + fl + nl, tail, tl + 1);
    return 1;
}

int16_t askfile(const char* prompt, char* name) {
    entries = (ENTRY*)farmalloc(sizeof(ENTRY) * MAX_ENTRIES);
    names = (char*)farmalloc(NAMES_BYTES);
    area b = LIST_BOX;
    uint8_t* under = (uint8_t*)farmalloc((unsigned long)himagesize(b.x1, b.y1, b.x2, b.y2));
    if (under != nullptr) hgetimage(b.x1, b.y1, b.x2, b.y2, under);
    int16_t listed = entries != nullptr && names != nullptr;
    folder[0] = 0;
    int16_t ok;
    char text[31];
    for (;;) {
        if (listed) {
            readfolder();
            drawlist();
            _hookhgetln = listkey;
            _hookhwaitkey = listmouse;
        }
        clicked = -1;
        online[0] = 0;
        ok = askline(prompt, text);
        _hookhgetln = nullptr;
        _hookhwaitkey = nullptr;
        if (!ok) break;
        // The line as the list put it there stands for the whole entry (a
        // folder is entered); a name typed is taken as it is typed.
        int16_t i = sel >= 0 && strcmp(text, online) == 0 ? sel : -1;
        const char* chosen = i >= 0 ? nameof(i) : text;
        char joined[FILE_NAME];
        int16_t dir = i >= 0 && entries[i].dir;
        if (!join(joined, folder, chosen, dir)) {
            notice("이름이 너무 깁니다. "_jh);
            continue;
        }
        if (dir) {
            strcpy(folder, joined);
            continue;
        }
        strcpy(name, joined);
        break;
    }
    if (under != nullptr) {
        hputimage(b.x1, b.y1, under);
        farfree(under);
    } else {
        putdialog(nullptr);  // the main screen again
    }
    farfree(entries);
    farfree(names);
    entries = nullptr;
    names = nullptr;
    return ok;
}
