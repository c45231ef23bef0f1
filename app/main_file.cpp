// The glyph-set file: the glyphs' image blocks back to back, glyph 1 first.
#include <cstdio>
#include <cstring>

#include "keyboard.h"
#include "main.h"
#include "screen.h"

static const char* const prompt_save = "저장할 화일 이름은 ? "_jh;
static const char* const prompt_load = "불러올 화일 이름은 ? "_jh;

int16_t saveset(const char* name) {
    // Written beside the target and renamed over it only when every byte is
    // out, so a failed save never costs the old file.
    char temp[40];
    snprintf(temp, sizeof temp, "%s.$$$", name);
    FILE* f = dos_fopen(temp, "wb");
    if (f == nullptr) return 0;
    uint16_t r = blocksize(fontx, fonty);
    int16_t ok = 1;
    refer = head;
    for (int32_t i = 1; i <= total && ok; i++) {  // 32767 glyphs: a 16-bit i would wrap
        refer = refer->next;
        if (fwrite(refer->image, r, 1, f) != 1) ok = 0;
    }
    if (fclose(f) != 0) ok = 0;
    if (ok && dos_replace(temp, name) != 0) ok = 0;
    if (!ok) dos_remove(temp);
    return ok;
}

void save(void) {
    char name[31];
    uint8_t* block = savedialog();
    if (block == nullptr) {
        notice(msg_nomem);
        return;
    }
    setoldkbdint();
    if (askline(prompt_save, name)) {
        if (saveset(name))
            setclean(name);
        else
            notice(msg_nosave);
    }
    setnewkbdint();
    putdialog(block);
}

static int16_t word(const uint8_t* p) { return _blockword(p); }

// A record is drawn as its own header says, so nothing is taken whose
// header does not describe exactly a glyph of the file's size.
static int16_t goodrecord(const uint8_t* rec, int16_t x, int16_t y) {
    int16_t phase = word(rec + 4);
    return word(rec) == x && word(rec + 2) == y && phase >= 0 && phase <= 7 &&
           word(rec + 6) == (phase + x - 1) / 8 + 1;
}

// Reads whole records from the start of the file into scratch, checking
// each; with build set, appends each as a glyph. The count of records, or
// -1 for a bad file, -2 when memory ran out.
static int32_t readrecords(FILE* f, uint8_t* scratch, uint16_t r, int16_t x, int16_t y, int16_t build) {
    int32_t count = 0;
    if (fseek(f, 0, SEEK_SET) != 0) return -1;
    while (fread(scratch, r, 1, f) == 1) {
        if (!goodrecord(scratch, x, y) || ++count > 32767) return -1;
        if (build && !addnode(scratch, 0)) return -2;
    }
    return ferror(f) ? -1 : count;
}

int16_t loadset(const char* name) {
    FILE* f = dos_fopen(name, "rb");
    if (f == nullptr) return LOAD_MISSING;
    uint8_t first[4];
    if (fread(first, 4, 1, f) != 1) {
        fclose(f);
        return LOAD_BAD;
    }
    SIZE size = {word(first), word(first + 2)};
    if (size.fontx < 1 || size.fontx > 300 || size.fonty < 1 || size.fonty > 300) {
        fclose(f);
        return LOAD_BAD;
    }
    uint16_t r = blocksize(size.fontx, size.fonty);
    uint8_t* scratch = (uint8_t*)setalloc(r);
    if (scratch == nullptr) {
        fclose(f);
        return LOAD_NOMEM;
    }
    memset(scratch, 0, r);
    // The whole file is checked before anything of the old set is touched.
    int32_t count = readrecords(f, scratch, r, size.fontx, size.fonty, 0);
    int16_t code = count > 0 ? LOAD_OK : count == -2 ? LOAD_NOMEM : LOAD_BAD;
    if (code == LOAD_OK) {
        // Build the new ring beside the old one, which stays until the new
        // one is whole.
        KEPT kept;
        setaside(&kept);
        fontx = size.fontx;
        fonty = size.fonty;
        hsolidbarpxy(270, 30, 610, 370, 0);
        memset(scratch, 0, r);
        hgetimage(280, 40, -fontx, -fonty, scratch);
        int32_t again = addnode(scratch, 0) ? readrecords(f, scratch, r, fontx, fonty, 1) : -2;
        if (again != count) {
            // The file changed under us, or memory ran out.
            code = again == -2 ? LOAD_NOMEM : LOAD_BAD;
            putback(&kept);
            imagelist();
            if (head != nullptr) imagewindow(0);
        } else {
            total = (int16_t)count;
            discard(&kept);
        }
    }
    farfree(scratch);
    fclose(f);
    return code;
}

int16_t load(void) {
    char name[31];
    uint8_t* block = savedialog();
    if (block == nullptr) return LOAD_NOMEM;
    setoldkbdint();
    int16_t code = askline(prompt_load, name) ? loadset(name) : (int16_t)LOAD_CANCEL;
    if (code == LOAD_OK) setclean(name);
    setnewkbdint();
    putdialog(block);
    return code;
}
