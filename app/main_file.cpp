// The glyph-set file: the glyphs' image blocks back to back, glyph 1 first.
#include <cstdio>
#include <cstring>

#include "keyboard.h"
#include "main.h"
#include "screen.h"

static const char* const prompt_save = "저장할 화일 이름은 ? "_jh;
static const char* const prompt_load = "불러올 화일 이름은 ? "_jh;

int16_t saveset(const char* name) {
    // The file takes the old one's place only when every byte is out, so a
    // failed save never costs the old file.
    FILE* f = dos_fcreate(name);
    if (f == nullptr) return 0;
    uint16_t r = blocksize(fontx, fonty);
    int16_t ok = 1;
    refer = head;
    for (int32_t i = 1; i <= total && ok; i++) {  // 32767 glyphs: a 16-bit i would wrap
        refer = refer->next;
        if (fwrite(refer->image, r, 1, f) != 1) ok = 0;
    }
    return dos_fcommit(f, ok) == 0 && ok;
}

void save(void) {
    char name[31];
    uint8_t* block = savedialog();
    setoldkbdint();
    int16_t asked = askline(prompt_save, name);
    int16_t failed = asked && !saveset(name);
    if (asked && !failed) setclean(name);
    setnewkbdint();
    putdialog(block);  // the prompt goes before the message comes
    if (failed) notice(msg_nosave);
}

static int16_t word(const uint8_t* p) { return _blockword(p); }

// A record is drawn as its own header says, so nothing is taken whose
// header does not describe exactly a glyph of the file's size.
static int16_t goodrecord(const uint8_t* rec, int16_t x, int16_t y) {
    int16_t phase = word(rec + 4);
    return word(rec) == x && word(rec + 2) == y && phase >= 0 && phase <= 7 &&
           word(rec + 6) == (phase + x - 1) / 8 + 1;
}

// Reads the file's whole records from its start straight into new glyphs
// at the end of the ring, checking each; a part record at the end is left.
// The count of records, or -1 for a bad file, -2 when memory ran out, -3
// when a read failed.
static int32_t readrecords(FILE* f, uint16_t r, int16_t x, int16_t y) {
    if (fseek(f, 0, SEEK_END) != 0) return -3;
    long length = ftell(f);
    if (length < 0 || fseek(f, 0, SEEK_SET) != 0) return -3;
    long count = length / r;
    if (count > 32767) return -1;
    for (long i = 0; i < count; i++) {
        uint8_t* rec = appendnode();
        if (rec == nullptr) return -2;
        if (fread(rec, r, 1, f) != 1) return ferror(f) ? -3 : -1;  // -1: the file shrank
        if (!goodrecord(rec, x, y)) return -1;
    }
    return (int32_t)count;
}

static int16_t openerror(void) {
    switch (dos_error()) {
    case DOSERR_NOFILE: return LOAD_MISSING;
    case DOSERR_NOTFILE: return LOAD_BAD;
    default: return LOAD_UNREADABLE;
    }
}

int16_t loadset(const char* name) {
    FILE* f = dos_fopen(name, "rb");
    if (f == nullptr) return openerror();
    uint8_t first[4];
    if (fread(first, 4, 1, f) != 1) {
        int16_t code = ferror(f) ? LOAD_UNREADABLE : LOAD_BAD;
        fclose(f);
        return code;
    }
    SIZE size = {word(first), word(first + 2)};
    if (size.fontx < 1 || size.fontx > 300 || size.fonty < 1 || size.fonty > 300) {
        fclose(f);
        return LOAD_BAD;
    }
    // The file is read once, into a new ring beside the old set, which
    // stays until the new one is whole and every record has been checked.
    KEPT kept;
    setaside(&kept);
    fontx = size.fontx;
    fonty = size.fonty;
    int32_t count = readrecords(f, blocksize(fontx, fonty), fontx, fonty);
    fclose(f);
    int16_t code = count > 0 ? LOAD_OK : count == -2 ? LOAD_NOMEM : count == -3 ? LOAD_UNREADABLE : LOAD_BAD;
    if (code == LOAD_OK) {
        // The template, a blank glyph from the cleared list area, goes first.
        clearlist();
        uint8_t* scratch = newblock();
        if (scratch != nullptr) hgetimage(THUMB_X, THUMB_Y, -fontx, -fonty, scratch);
        if (scratch != nullptr && addnode(scratch, 0))
            head = head->prev;
        else
            code = LOAD_NOMEM;
        farfree(scratch);
    }
    if (code == LOAD_OK) {
        total = (int16_t)count;
        discard(&kept);
    } else {
        putback(&kept);
        if (count > 0) {  // the list area was cleared
            imagelist();
            if (head != nullptr) imagewindow(0);
        }
    }
    return code;
}

int16_t load(void) {
    char name[31];
    uint8_t* block = savedialog();
    setoldkbdint();
    int16_t code = askline(prompt_load, name) ? loadset(name) : (int16_t)LOAD_CANCEL;
    if (code == LOAD_OK) setclean(name);
    setnewkbdint();
    putdialog(block);
    return code;
}
