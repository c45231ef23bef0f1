// No end loses a changed set: every way out (Alt+X, the window closed, a
// signal, a fatal error) runs keeprecovery, which keeps the set in the
// recovery file; the next start offers it back. The window's title says
// whether the set is changed.
#include <cstdio>
#include <cstring>

#include "keyboard.h"
#include "main.h"
#include "screen.h"

// Each set has its own name and clean version, put aside and brought back
// with it (KEPT), so the title follows the set through undo.
char setname[31];
uint32_t cleanstate;
static int16_t settled;  // the start-up question is answered (or there was none)
static int16_t kept;     // keeprecovery has run
static char shown[64];   // the title last given

void setclean(const char* name) {
    size_t n = strlen(name);
    if (n >= sizeof setname) n = sizeof setname - 1;
    memcpy(setname, name, n);
    setname[n] = 0;
    cleanstate = setversion;
}

static int16_t changed(void) { return head != nullptr && setversion != cleanstate; }

// The glyph-set file holds no codes: a set with codes keeps them beside
// it, the charset (24 and 16 bytes) and then every glyph's code (4 bytes,
// little-endian, -1 for none).
static void codesname(char* out, const char* name) {
    strcpy(out, name);
    strcpy(strrchr(out, '.'), ".COD");
}

static int16_t keepcodes(const char* name) {
    FILE* f = dos_fcreate(name);
    if (f == nullptr) return 0;
    int16_t ok = fwrite(codereg, sizeof codereg, 1, f) == 1 && fwrite(codeenc, sizeof codeenc, 1, f) == 1;
    refer = head;
    for (int32_t i = 1; i <= total && ok; i++) {
        refer = refer->next;
        uint8_t b[4] = {(uint8_t)refer->code, (uint8_t)(refer->code >> 8), (uint8_t)(refer->code >> 16),
                        (uint8_t)(refer->code >> 24)};
        ok = fwrite(b, 4, 1, f) == 1;
    }
    return dos_fcommit(f, ok) == 0 && ok;
}

// The codes back onto the set just loaded, if there is one for each glyph.
static void takecodes(const char* name) {
    FILE* f = dos_fopen(name, "rb");
    if (f == nullptr) return;
    char reg[sizeof codereg], enc[sizeof codeenc];
    int16_t ok = fread(reg, sizeof reg, 1, f) == 1 && fread(enc, sizeof enc, 1, f) == 1;
    long start = ftell(f);
    ok = ok && fseek(f, 0, SEEK_END) == 0 && ftell(f) - start == 4L * total && fseek(f, start, SEEK_SET) == 0;
    refer = head;
    for (int32_t i = 1; i <= total && ok; i++) {
        uint8_t b[4];
        ok = fread(b, 4, 1, f) == 1;
        refer = refer->next;
        refer->code =
            (int32_t)((uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24);
    }
    fclose(f);
    if (ok) {
        memcpy(codereg, reg, sizeof reg);
        memcpy(codeenc, enc, sizeof enc);
        codereg[sizeof codereg - 1] = codeenc[sizeof codeenc - 1] = 0;
    } else {
        for (refer = head->next; refer != head; refer = refer->next) refer->code = -1;
    }
}

static void dropkept(const char* name) {
    char codes[32];
    codesname(codes, name);
    dos_remove(name);
    dos_remove(codes);
}

void keeprecovery(void) {
    const char* name = pc_recoveryname();
    if (kept || !settled || name == nullptr) return;
    kept = 1;
    keepeditroom();
    if (!changed()) {
        dropkept(name);
        return;
    }
    char codes[32];
    codesname(codes, name);
    if (!saveset(name)) {
        // The screen is gone by now: standard error is the one place left.
        static const char lost[] = "\r\nThe changed set could not be kept for the next start!\r\n";
        dos_write(2, lost, sizeof lost - 1);
    }
    if (!codereg[0] || !keepcodes(codes)) dos_remove(codes);
}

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

// One question; only Y or N answers it.
static int16_t askrecovery(void) {
    uint8_t* block = savedialog();
    setoldkbdint();
    massagewindow(100, 100, 500, 150, "저장하지 않은 글꼴이 있습니다. "_jh, 2);
    hprintfpxy(120, 160, "%s", "되살릴까요? (Y/N) "_jh);
    hgotopxy(264, 160);
    int16_t key;
    do key = waitkey();  // a key as it is: in Hangul input Y would compose a jamo
    while (key != 'y' && key != 'Y' && key != 'n' && key != 'N');
    setnewkbdint();
    if (block != nullptr) putdialog(block);
    return key == 'y' || key == 'Y';
}

void offerrecovery(void) {
    const char* name = pc_recoveryname();
    FILE* f = name != nullptr ? dos_fopen(name, "rb") : nullptr;
    if (f != nullptr) {
        fclose(f);
        if (askrecovery()) {
            int16_t code = loadset(name);
            if (code != LOAD_OK) {
                // Left where it is for another start.
                notice(code == LOAD_NOMEM ? msg_nomem : msg_badfile);
                return;
            }
            // A set of no file, changed: any end keeps it again.
            char codes[32];
            codesname(codes, name);
            takecodes(codes);
            setcursor(1);
            imagelist();
            imagewindow(0);
            status();
        } else {
            dropkept(name);
        }
    }
    settled = 1;
}

void recoveryreset(void) {
    setname[0] = 0;
    cleanstate = 0;
    settled = kept = 0;
    shown[0] = 0;
}
