// The glyph ring: node 0 (head) is the blank template, glyph k is k steps
// along next from it.
#include <cstring>

#include "main.h"

int16_t fontx, fonty, total;
int16_t pnum = 1, page, cx, cy;
NODE* head;
NODE* refer;

uint16_t blocksize(int16_t x, int16_t y) { return (uint16_t)himagesize(0, 0, -x, -y); }

// Cleared, so that the bytes a capture leaves unwritten (saved with the
// glyph) are the same on every run.
uint8_t* newblock(void) {
    uint16_t size = blocksize(fontx, fonty);
    uint8_t* block = (uint8_t*)setalloc(size);
    if (block != nullptr) memset(block, 0, size);
    return block;
}

NODE* walk(int16_t steps) {
    refer = head;
    for (int16_t i = 0; i < steps; i++) refer = refer->next;
    return refer;
}

int16_t addnode(uint8_t* image, int16_t num) {
    uint16_t size = blocksize(fontx, fonty);
    NODE* p = (NODE*)setalloc(sizeof(NODE));
    uint8_t* block = p != nullptr ? (uint8_t*)setalloc(size) : nullptr;
    if (p == nullptr || block == nullptr) {
        farfree(block);
        farfree(p);
        return 0;
    }
    memcpy(block, image, size);
    p->image = block;
    givenode(p, num);
    return 1;
}

void givenode(NODE* p, int16_t num) {
    if (head == nullptr) {
        p->prev = p->next = p;
        head = p;
        return;
    }
    NODE* at = walk(num);
    p->prev = at->prev;
    at->prev = p;
    p->next = at;
    p->prev->next = p;
}

// Unlinks one node; the next node takes over as head (and so as template)
// when the head goes.
static void unlink(NODE* p) {
    if (p == head) head = (p->next == p) ? nullptr : p->next;
    p->next->prev = p->prev;
    p->prev->next = p->next;
}

void freenode(NODE* p) {
    farfree(p->image);
    farfree(p);
}

static void dropnode(NODE* p) {
    unlink(p);
    freenode(p);
}

NODE* takenode(int16_t num) {
    NODE* p = walk(num);
    unlink(p);
    return p;
}

void erasenode(void) {
    if (head == nullptr) return;
    dropnode(walk(pnum));
}

int16_t makeallnode(void) {
    hsolidbarpxy(270, 30, 610, 370, 0);
    uint8_t* scratch = newblock();
    if (scratch == nullptr) return 0;
    hgetimage(280, 40, -fontx, -fonty, scratch);
    // addnode(scratch, 0) appends just as addnode(scratch, i) would, without
    // walking the ring built so far.
    for (int32_t i = 0; i <= total; i++) {
        if (!addnode(scratch, 0)) {
            dropring();
            farfree(scratch);
            return 0;
        }
    }
    farfree(scratch);
    return 1;
}

// Last glyph first, template last; the last node is head->prev, so no walk.
void eraseallnode(void) {
    while (total >= 0) {
        pnum = total;
        if (head != nullptr) dropnode(head->prev);
        total--;
    }
}

void dropring(void) {
    while (head != nullptr) dropnode(head->prev);
}

void setaside(KEPT* kept) {
    kept->head = head;
    kept->fontx = fontx;
    kept->fonty = fonty;
    kept->total = total;
    head = nullptr;
}

void putback(KEPT* kept) {
    dropring();
    head = kept->head;
    fontx = kept->fontx;
    fonty = kept->fonty;
    total = kept->total;
}

// The kept set becomes the undo step of the change, which frees it when
// the step goes.
void discard(KEPT* kept) { undo_set(kept); }

void swapset(KEPT* kept) {
    KEPT now = {head, fontx, fonty, total};
    head = kept->head;
    fontx = kept->fontx;
    fonty = kept->fonty;
    total = kept->total;
    *kept = now;
}

// Without touching the globals: a step may go in the middle of a command.
void freeset(KEPT* kept) {
    NODE* p = kept->head;
    if (p != nullptr) p->prev->next = nullptr;
    while (p != nullptr) {
        NODE* next = p->next;
        freenode(p);
        p = next;
    }
    kept->head = nullptr;
}
