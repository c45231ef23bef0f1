// No end loses a changed set: every way out (Alt+X, the window closed, a
// signal, a fatal error) runs keeprecovery, which keeps the set in this
// run's recovery file, or where the user is told when that cannot take it;
// the next start offers it back. Alt+N and Alt+L ask before they replace
// it.
#include <cstdio>
#include <cstring>

#include "dialog.h"
#include "fontfile.h"
#include "hangul.h"
#include "keyboard.h"
#include "main_edit.h"
#include "main_file.h"
#include "main_list.h"
#include "main_recover.h"
#include "main_ring.h"
#include "main_title.h"
#include "main_undo.h"
#include "screen.h"

static int16_t settled;      // the start-up question is answered (or there was none)
static int16_t kept;         // keeprecovery has run

// A recovered set keeps its file's name but counts as changed until it is
// saved: its only copy is the kept one.
static void setrecovered(const char* name) {
    setclean(name);
    cleanstate = 0;  // no set of this run has version 0
}

// Beside every kept set, what the glyph-set file cannot hold: the name
// the set had, its current glyph and the charset (24 and 16 bytes), the
// baseline and x offset (2 bytes each), the font's details block (its
// length in 4 bytes, then its bytes), then every glyph's code (4 bytes, -1
// for none), advance (2) and details block (length in 2 bytes, then its
// bytes), and last the file the set is a part of (31 bytes) and how many
// glyphs of it stayed out of the set (4).
// Numbers little-endian. Side files of the first kinds (codes of a coded set
// only; without the last number) are still read.
static const char infomagic[8] = {'G', 'L', 'Y', 'K', 'E', 'P', 'T', 3};

static void infoname(char* out, const char* name) {
    strcpy(out, name);
    char* dot = strrchr(out, '.');
    strcpy(dot, dot[1] >= 'a' ? ".inf" : ".INF");  // the name's own case
}

static void putle(uint8_t* b, uint32_t v, int16_t n) {
    for (int16_t i = 0; i < n; i++) b[i] = (uint8_t)(v >> (8 * i));
}

static uint32_t getle(const uint8_t* b, int16_t n) {
    uint32_t v = 0;
    for (int16_t i = n - 1; i >= 0; i--) v = v << 8 | b[i];
    return v;
}

static int16_t putnum(FILE* f, uint32_t v, int16_t n) {
    uint8_t b[4];
    putle(b, v, n);
    return fwrite(b, (size_t)n, 1, f) == 1;
}

static long infoleft;  // the side file's bytes not yet read

static int16_t getnum(FILE* f, uint32_t* v, int16_t n) {
    uint8_t b[4];
    if (fread(b, (size_t)n, 1, f) != 1) return 0;
    infoleft -= n;
    *v = getle(b, n);
    return 1;
}

// A details block: its length, then its bytes.
static int16_t putblock(FILE* f, const uint8_t* block, uint32_t size, int16_t n) {
    return putnum(f, size, n) && (size == 0 || fwrite(block, size, 1, f) == 1);
}

// A block of `size` bytes whose own first n give the same length, into the
// far heap; *block null for none. 0 for a block that is not one, -1 when
// the heap cannot take it.
static int16_t getblock(FILE* f, uint8_t** block, int16_t n) {
    uint32_t size;
    *block = nullptr;
    if (!getnum(f, &size, n)) return 0;
    if (size == 0) return 1;
    // Its own length counted again, and no more than the file still holds.
    if (size < (uint32_t)n || size - n > (unsigned long)infoleft) return 0;
    *block = (uint8_t*)setalloc(size);
    if (*block == nullptr) return -1;
    if (fread(*block, size, 1, f) == 1 && getle(*block, n) == size) {
        infoleft -= (long)(size - n);
        return 1;
    }
    farfree(*block);
    *block = nullptr;
    return 0;
}

static int16_t keepinfo(const char* name) {
    FILE* f = dos_fcreate(name);
    if (f == nullptr) return 0;
    int16_t ok = fwrite(infomagic, sizeof infomagic, 1, f) == 1 &&
                 fwrite(setname, sizeof setname, 1, f) == 1 && putnum(f, (uint16_t)pnum, 2) &&
                 fwrite(codereg, sizeof codereg, 1, f) == 1 && fwrite(codeenc, sizeof codeenc, 1, f) == 1 &&
                 putnum(f, (uint16_t)theset.descent, 2) && putnum(f, (uint16_t)theset.xoff, 2) &&
                 putblock(f, theset.details, fontdetails_size(theset.details), 4);
    for (NODE* p = firstglyph(); p != nullptr && ok; p = nextglyph(p))
        ok = putnum(f, (uint32_t)p->code, 4) && putnum(f, (uint16_t)p->advance, 2) &&
             putblock(f, p->details, glyphdetails_size(p->details), 2);
    ok = ok && fwrite(theset.partof, sizeof theset.partof, 1, f) == 1 && putnum(f, (uint32_t)theset.left, 4);
    return dos_fcommit(f, ok) == 0 && ok;
}

// Every glyph's code, advance and details from the side file; 0, with
// what was read left in place for the caller to drop, when it has not
// one of each for each glyph, -1 when the heap cannot take them.
static int16_t takeglyphs(FILE* f, int16_t second, char* partof, uint32_t* left) {
    for (NODE* p = firstglyph(); p != nullptr; p = nextglyph(p)) {
        uint32_t code, advance = (uint16_t)NOADVANCE;
        if (!getnum(f, &code, 4)) return 0;
        p->code = (int32_t)code;
        if (second) {
            if (!getnum(f, &advance, 2)) return 0;
            int16_t got = getblock(f, &p->details, 2);
            if (got <= 0) return got;
        }
        p->advance = (int16_t)advance;
    }
    if (left != nullptr && !(fread(partof, sizeof theset.partof, 1, f) == 1 && getnum(f, left, 4))) return 0;
    return fgetc(f) == EOF;
}

// The name, the current glyph, the codes and the metrics back onto the set
// just recovered; codes and metrics only if the file has them for each glyph.
// 0 when the heap cannot take them: the set is then not the one kept.
static int16_t takeinfo(const char* name) {
    char magic[sizeof infomagic], file[sizeof setname], reg[sizeof codereg], enc[sizeof codeenc];
    uint8_t cur[2] = {0, 0};
    FILE* f = dos_fopen(name, "rb");
    infoleft = 0;
    if (f != nullptr && fseek(f, 0, SEEK_END) == 0) {
        infoleft = ftell(f) - (long)(sizeof magic + sizeof file + 2 + sizeof reg + sizeof enc);
        rewind(f);
    }
    int16_t ok = f != nullptr && fread(magic, sizeof magic, 1, f) == 1 &&
                 memcmp(magic, infomagic, sizeof magic - 1) == 0 && magic[7] >= 1 && magic[7] <= 3 &&
                 fread(file, sizeof file, 1, f) == 1 && fread(cur, 2, 1, f) == 1 &&
                 fread(reg, sizeof reg, 1, f) == 1 && fread(enc, sizeof enc, 1, f) == 1;
    int16_t second = ok && magic[7] >= 2;
    uint32_t left = 0;
    char partof[sizeof theset.partof] = "";
    file[sizeof file - 1] = reg[sizeof reg - 1] = enc[sizeof enc - 1] = 0;
    setrecovered(ok ? file : "");
    int16_t n = (int16_t)getle(cur, 2);
    setcursor(ok && n >= 1 && n <= total ? n : 1);
    uint32_t descent = (uint16_t)NOBASE, xoff = 0;
    if (second && ok) ok = getnum(f, &descent, 2) && getnum(f, &xoff, 2) ? getblock(f, &theset.details, 4) : 0;
    if (ok > 0 && (second || reg[0])) ok = takeglyphs(f, second, partof, magic[7] == 3 ? &left : nullptr);
    if (ok > 0 && (second || reg[0])) {
        memcpy(codereg, reg, sizeof reg);
        memcpy(codeenc, enc, sizeof enc);
        theset.descent = (int16_t)descent;
        theset.xoff = (int16_t)xoff;
        partof[sizeof partof - 1] = 0;
        memcpy(theset.partof, partof, sizeof partof);
        theset.left = (int32_t)left;
    } else {
        // Not the set's after all: it comes back as its pixels alone.
        farfree(theset.details);
        theset.details = nullptr;
        for (NODE* p = firstglyph(); p != nullptr; p = nextglyph(p)) {
            p->code = -1;
            p->advance = NOADVANCE;
            farfree(p->details);
            p->details = nullptr;
        }
    }
    if (f != nullptr) fclose(f);
    return ok >= 0;
}

static void dropkept(const char* name) {
    char info[64];
    infoname(info, name);
    dos_remove(name);
    dos_remove(info);
}

// The set and what goes beside it, the side file first: a kept set is
// never found without it.
static int16_t keepas(const char* name) {
    char info[64];
    infoname(info, name);
    if (keepinfo(info) && saveset(name)) return 1;
    dos_remove(info);
    return 0;
}

static char adopted[64];  // the kept set this run took back, gone once this run's set is kept

// Until a key or about five seconds: at an end there may be no one to
// answer.
static void showawhile(void) {
    if (kbdinstalled) setoldkbdint();
    for (long start = biosclock(); biosclock() - start < 91;) {
        if (_bioskey(1) != 0) {
            _bioskey(0);
            break;
        }
        pc_idle();
    }
}

// Where the set went, on the screen while there is one, and on standard
// error, the one place left once it is gone.
static void tellkept(const char* where) {
    static const char lost[] = "\r\nThe changed set could not be kept for the next start!\r\n";
    static const char keptin[] = "\r\nThe changed set is kept in ";
    if (where == nullptr) {
        dos_write(2, lost, sizeof lost - 1);
    } else {
        dos_write(2, keptin, sizeof keptin - 1);
        dos_write(2, where, (unsigned)strlen(where));
        dos_write(2, "\r\n", 2);
    }
    if (!_isgraphmode) return;
    if (where == nullptr) {
        massagewindow(MESSAGE_AREA.x1, MESSAGE_AREA.y1, MESSAGE_AREA.x2, MESSAGE_AREA.y2,
                      "바뀐 글꼴을 남기지 못했습니다. "_jh, 1);
    } else {
        massagewindow(MESSAGE_AREA.x1, MESSAGE_AREA.y1, MESSAGE_AREA.x2, MESSAGE_AREA.y2,
                      "바뀐 글꼴을 이 화일에 남겼습니다. "_jh, 2);
        // The end of a long name, which says most.
        size_t n = strlen(where);
        hprintfpxy(120, 160, "%s", n > 46 ? where + n - 46 : where);
    }
    showawhile();
}

static int16_t quitting;  // 1: the first Alt+X, which goes back to a set no place took; 2: any later one
static int16_t unkept;    // the last end found no place for the changed set

// The first Alt+X does not drop work (a blank set from Alt+N holds none).
static int16_t holdsback(void) { return quitting == 1 && !stillblank(); }

void keeprecovery(void) {
    const char* name = pc_recoveryname();
    if (kept || !settled || name == nullptr) return;
    kept = 1;
    keepeditroom();
    unkept = 0;
    if (!changed()) {
        dropkept(name);
        if (adopted[0]) dropkept(adopted);
        return;
    }
    const char* where = name;
    if (!keepas(where)) {
        where = pc_recoveryelsewhere();
        if (where != nullptr && !keepas(where)) where = nullptr;
        unkept = where == nullptr;
        if (!(unkept && holdsback())) tellkept(where);
    }
    if (where != nullptr && adopted[0]) dropkept(adopted);
}

int16_t quitkept(void) {
    if (quitting == 0) quitting = 1;
    keeprecovery();
    if (!unkept || !holdsback()) return 1;
    // Not lost yet: the user can still save it somewhere.
    quitting = 2;
    kept = 0;
    DIALOG d;
    massagewindow(MESSAGE_AREA.x1, MESSAGE_AREA.y1, MESSAGE_AREA.x2, MESSAGE_AREA.y2,
                  "바뀐 글꼴을 남길 곳이 없습니다. "_jh, 2);
    const char* what = "저장하거나 ALT_X 를 다시 누르십시오. "_jh;
    hprintfpxy(120, 160, "%s", what);
    hgotopxy(120 + 8 * (int16_t)strlen(what), 160);
    // The Alt+X it asks for, pressed while it is shown, is the second one.
    if (waitkey() == SC_X << 8) return quitkept();
    return 0;
}

// A question of two lines; Y answers 1, N 0, and Esc too when it may.
static int16_t askyesno(const char* text, const char* question, int16_t escapes) {
    DIALOG d;
    massagewindow(MESSAGE_AREA.x1, MESSAGE_AREA.y1, MESSAGE_AREA.x2, MESSAGE_AREA.y2, text, 2);
    hprintfpxy(120, 160, "%s", question);
    hgotopxy(120 + 8 * (int16_t)strlen(question), 160);
    int16_t key;
    do key = waitkey();  // a key as it is: in Hangul input Y would compose a jamo
    while (key != 'y' && key != 'Y' && key != 'n' && key != 'N' && !(escapes && key == 27));
    return key == 'y' || key == 'Y';
}

// A blank set from Alt+N holds no work to lose.
int16_t letgo(void) {
    return !changed() || stillblank() ||
           askyesno("바뀐 글꼴을 저장하지 않았습니다. "_jh, "버릴까요? (Y/N) "_jh, 1);
}

// Every set earlier runs kept, newest first, until one is taken back: N
// deletes one, and one that cannot be loaded stays for another start.
void offerrecovery(void) {
    const char* name;
    while (head == nullptr && (name = pc_recoveryoffer()) != nullptr) {
        if (!askyesno("저장하지 않은 글꼴이 있습니다. "_jh, "되살릴까요? (Y/N) "_jh, 0)) {
            dropkept(name);
            continue;
        }
        int16_t code = loadset(name);
        char info[64];
        infoname(info, name);
        undo_forget();  // the recovered set is where this run starts
        if (code == LOAD_OK && !takeinfo(info)) {
            // Its pixels without its codes and metrics would be kept over it.
            SET gone;
            setaside(&gone);
            freeset(&gone);
            code = LOAD_NOMEM;
        }
        if (code != LOAD_OK) {
            notice(code == LOAD_NOMEM ? msg_nomem : msg_badfile);
            continue;
        }
        strcpy(adopted, name);
        imagelist();
        imagewindow(0);
        status();
    }
    settled = 1;
}

void recoveryreset(void) {
    adopted[0] = 0;
    settled = kept = quitting = unkept = 0;
}
