// The main screen's commands, and the clipboard they share.
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "dialog.h"
#include "hangul.h"
#include "main_edit.h"
#include "main_file.h"
#include "main_list.h"
#include "main_recover.h"
#include "main_ring.h"
#include "main_size.h"
#include "main_title.h"
#include "main_undo.h"
#include "screen.h"

uint8_t* buffer;
int16_t buffer_c;
SIZE buffer_size;

int16_t newset(int16_t x, int16_t y, int16_t n) {
    SET kept;
    setaside(&kept);
    fontx = x;
    fonty = y;
    total = n;
    if (!makeallnode()) {
        putback(&kept);
        imagelist();
        if (head != nullptr) imagewindow(0);
        notice(msg_nomem);
        return 0;
    }
    discard(&kept);
    setblank();
    nocodes();
    setcursor(1);
    status();
    imagelist();
    imagewindow(0);
    return 1;
}

void keyalt_n(void) {
    int16_t x, y, n;
    if (!letgo()) return;
    int16_t ok;
    {
        DIALOG d;
        ok = newvalue(&x, &y, &n);
    }
    if (ok) newset(x, y, n);
}

void cmd_up(void) {
    imagewindow(1);
    status();
}

void cmd_down(void) {
    imagewindow(2);
    status();
}

void cmd_left(void) {
    imagewindow(3);
    status();
}

void cmd_right(void) {
    imagewindow(4);
    status();
}

void cmd_edit(void) {
    ImageEdit();
    mainscreen();
}

void cmd_insert(void) {
    if (total >= 32767) return;  // the count is 16-bit
    if (!addnode(head->image, pnum)) {
        notice(msg_nomem);
        return;
    }
    total++;
    undo_insert(pnum);
    imagelist();
    imagewindow(0);
    status();
}

void cmd_erase(void) {
    if (total >= 2) {
        undo_erase(pnum);
        if (pnum > total) setcursor(total);
    }
    imagelist();
    imagewindow(0);
    status();
}

void cmd_load(void) {
    if (!letgo()) return;
    switch (load()) {
    case LOAD_OK:
        setcursor(1);
        imagelist();
        imagewindow(0);
        status();
        if (loadleft > 0) {
            char text[64];
            snprintf(text, sizeof text, "%ld 글자는 불러오지 못했습니다. "_jh, (long)loadleft);
            notice(text);
        }
        break;
    case LOAD_MISSING: notice(msg_nofile); break;
    case LOAD_BAD: notice(msg_badfile); break;
    case LOAD_UNREADABLE: notice(msg_noread); break;
    case LOAD_NOMEM: notice(msg_nomem); break;
    }
}

void cmd_copy(void) {
    // The old clipboard goes only once the new one is in hand.
    uint8_t* copy = newblock();
    if (copy == nullptr) {
        notice(msg_nomem);
        return;
    }
    hgetimage((fontx + 10) * cx + THUMB_X, (fonty + 10) * cy + THUMB_Y, -fontx, -fonty, copy);
    if (buffer_c == 1) farfree(buffer);
    buffer = copy;
    buffer_size.fontx = fontx;
    buffer_size.fonty = fonty;
    hsetreverse(1);
    hprintfpxy(10, 380, "복사된 번호 : %-10d"_jh, pnum);  // padded: a shorter number leaves no digits behind
    hsetreverse(0);
    buffer_c = 1;
}

void storeglyph(int16_t num, const uint8_t* bytes) {
    uint8_t* block = newblock();
    if (block == nullptr) {
        // No history is left to give up; the change goes in unrecorded.
        memcpy(walk(num)->image, bytes, blocksize(fontx, fonty));
        undo_forget();
        return;
    }
    memcpy(block, bytes, blocksize(fontx, fonty));
    undo_put(num, block);
}

void cmd_paste(void) {
    if (buffer_c == 0 || buffer_size.fontx != fontx || buffer_size.fonty != fonty) return;
    storeglyph(pnum, buffer);
    imagelist();
    imagewindow(0);
}

// The set, the current glyph and its page as the step left them.
static void shown(int16_t changed) {
    if (!changed) return;
    setcursor(pnum);
    imagelist();
    if (head != nullptr) imagewindow(0);
    status();
}

void cmd_undo(void) { shown(undo_back()); }

void cmd_redo(void) { shown(undo_again()); }

void cmd_pageup(void) { imagegoto(pnum - columns() * rows()); }

void cmd_pagedown(void) { imagegoto(pnum + columns() * rows()); }

void cmd_home(void) { imagegoto(1); }

void cmd_end(void) { imagegoto(total); }

// The first glyph with the code, 0 for none.
static int16_t glyphwithcode(int32_t code) {
    int16_t i = 1;
    for (NODE* p = firstglyph(); p != nullptr && code >= 0; p = nextglyph(p), i++)
        if (p->code == code) return i;
    return 0;
}

// By code in a set whose glyphs have codes (a character, U+XXXX through the
// charset, 0x... the font's own), and always by number (a set of a coded
// font may have none left, and every glyph must stay reachable).
void cmd_goto(void) {
    char text[31];
    int16_t coded = codereg[0] != 0 && codedglyphs() > 0;
    int16_t ok;
    {
        DIALOG d;
        ok = askline(coded ? "찾아갈 글자 코드는 ? "_jh : "찾아갈 글자 번호는 ? "_jh, text);
    }
    if (!ok || !text[0]) return;
    int16_t number = -1;
    int32_t code = coded ? askedcode(text, codereg, codeenc, &number) : -1;
    if (!coded) number = glyphnumber(text);
    int16_t n = number >= 0 ? number : glyphwithcode(code);
    if (n >= 1)
        imagegoto(n);
    else
        notice(number < 0 ? "그런 코드의 글자는 없습니다. "_jh : "그런 번호의 글자는 없습니다. "_jh);
}
