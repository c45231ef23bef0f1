// The glyph ring: node 0 (head) is the blank template, glyph k is k steps
// along next from it.
#include <cstdlib>
#include <cstring>

#include "areas.h"
#include "fontfile.h"
#include "hangul.h"
#include "main_ring.h"

SET theset;
NODE*& head = theset.head;
int16_t& fontx = theset.fontx;
int16_t& fonty = theset.fonty;
int16_t& total = theset.total;
char (&codereg)[24] = theset.codereg;
char (&codeenc)[16] = theset.codeenc;
char (&setname)[31] = theset.name;
uint32_t& cleanstate = theset.clean;
int16_t pnum = 1;
NODE* refer;

int16_t (*giveup)(void);

void* setalloc(unsigned long nbytes) {
    void* p = farmalloc(nbytes);
    while (p == nullptr && giveup != nullptr && giveup()) p = farmalloc(nbytes);
    return p;
}

uint16_t blocksize(int16_t x, int16_t y) { return (uint16_t)himagesize(0, 0, -x, -y); }

// Cleared, so that the bytes a capture leaves unwritten (saved with the
// glyph) are the same on every run.
uint8_t* newblock(void) {
    uint16_t size = blocksize(fontx, fonty);
    uint8_t* block = (uint8_t*)setalloc(size);
    if (block != nullptr) memset(block, 0, size);
    return block;
}

// Pixel (x, y) of a glyph block, at whatever bit phase it was captured.
static uint8_t* pixelbyte(const uint8_t* block, int16_t x, int16_t y, uint8_t* mask) {
    int16_t b = _blockword(block + 4) + x;
    *mask = (uint8_t)(0x80 >> (b % 8));
    return (uint8_t*)block + 8 + y * _blockword(block + 6) + b / 8;
}

int16_t glyphpixel(const uint8_t* block, int16_t x, int16_t y) {
    uint8_t mask;
    return (*pixelbyte(block, x, y, &mask) & mask) != 0;
}

void setglyphpixel(uint8_t* block, int16_t x, int16_t y, int16_t on) {
    uint8_t mask;
    uint8_t* at = pixelbyte(block, x, y, &mask);
    *at = on ? (uint8_t)(*at | mask) : (uint8_t)(*at & ~mask);
}

// The same glyph, whatever the bits around it and the phases hold.
int16_t samepixels(const uint8_t* a, const uint8_t* b) {
    for (int16_t y = 0; y < fonty; y++)
        for (int16_t x = 0; x < fontx; x++)
            if (glyphpixel(a, x, y) != glyphpixel(b, x, y)) return 0;
    return 1;
}

// The node the last walk reached and its number, so that a walk near it
// (the next page, the current glyph) takes as many steps as it moves rather
// than as many as its number. Every change to the ring goes through this
// file, which keeps the pair true or forgets it (near_node null: counted
// from head).
static NODE* near_node;
static int32_t near_num;

static void forget(void) { near_node = nullptr; }

NODE* walk(int16_t steps) {
    refer = head;
    if (head == nullptr) return nullptr;
    int32_t at = 0, left = steps;  // at: the number of the node refer is on
    if (near_node != nullptr && std::abs(steps - near_num) < steps) {
        refer = near_node;
        at = near_num;
        left = steps - near_num;
    }
    for (; left < 0; left++, at--) refer = refer->prev;
    for (; left > 0; left--) {
        refer = refer->next;
        at = refer == head ? 0 : at + 1;  // round the ring: numbers start again
    }
    near_node = refer;
    near_num = at;
    return refer;
}

NODE* firstglyph(void) { return head == nullptr || head->next == head ? nullptr : head->next; }

NODE* nextglyph(const NODE* p) { return p->next == head ? nullptr : p->next; }

// Links p in before `at` (at the end of the ring: before head), or as the
// only node when there is no ring.
static void link(NODE* p, NODE* at) {
    if (head == nullptr) {
        p->prev = p->next = p;
        head = p;
        forget();  // whatever it held was of an earlier ring
        return;
    }
    p->prev = at->prev;
    at->prev = p;
    p->next = at;
    p->prev->next = p;
    // The new node takes the number of the one it goes before, and the
    // nodes from there on move up; appended (before head) it renumbers none.
    if (at != head) {
        if (near_node == at)
            near_node = p;
        else
            forget();
    }
}

// A node with a block of the glyph size, linked in before `at`.
static NODE* linknode(NODE* at) {
    NODE* p = (NODE*)setalloc(sizeof(NODE));
    uint8_t* block = p != nullptr ? (uint8_t*)setalloc(blocksize(fontx, fonty)) : nullptr;
    if (p == nullptr || block == nullptr) {
        farfree(block);
        farfree(p);
        return nullptr;
    }
    p->image = block;
    p->code = -1;  // a new glyph has no code and the cell's width; a loader gives it its own
    p->advance = NOADVANCE;
    p->details = nullptr;
    link(p, at);
    return p;
}

int16_t addnode(uint8_t* image, int16_t num) {
    NODE* p = linknode(head == nullptr ? nullptr : walk(num));
    if (p == nullptr) return 0;
    memcpy(p->image, image, blocksize(fontx, fonty));
    return 1;
}

uint8_t* appendnode(void) {
    NODE* p = linknode(head);
    return p == nullptr ? nullptr : p->image;
}

int16_t addhead(uint8_t* image) {
    NODE* p = linknode(head);
    if (p == nullptr) return 0;
    memcpy(p->image, image, blocksize(fontx, fonty));
    head = p;
    forget();  // every node's number moved up by one
    return 1;
}

uint8_t* blankblock(void) {
    clearlist();
    uint8_t* b = newblock();
    if (b != nullptr) hgetimage(THUMB_X, THUMB_Y, -fontx, -fonty, b);
    return b;
}

void givenode(NODE* p, int16_t num) { link(p, head == nullptr ? nullptr : walk(num)); }

// Unlinks one node; the next node takes over as head (and so as template)
// when the head goes.
static void unlink(NODE* p) {
    forget();
    if (p == head) head = (p->next == p) ? nullptr : p->next;
    p->next->prev = p->prev;
    p->prev->next = p->next;
}

void freenode(NODE* p) {
    farfree(p->details);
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
    NODE* p = walk(pnum);
    NODE* before = p->prev;
    int32_t at = near_num;
    dropnode(p);
    if (at > 0) {  // the head going would renumber every node
        near_node = before;
        near_num = at - 1;
    }
}

int16_t makeallnode(void) {
    uint8_t* scratch = blankblock();
    if (scratch == nullptr) return 0;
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

// The set built next is of no file until a save or load names it.
void setaside(SET* kept) {
    *kept = theset;
    head = nullptr;
    setname[0] = 0;
    cleanstate = 0;
    theset.descent = NOBASE;
    theset.xoff = 0;
    theset.details = nullptr;
    theset.partof[0] = 0;
    theset.left = 0;
    forget();
}

void putback(SET* kept) {
    dropring();
    farfree(theset.details);
    theset = *kept;
    forget();
}

void swapset(SET* kept) {
    SET now = theset;
    theset = *kept;
    *kept = now;
    forget();
}

// Without touching the globals: a step may go in the middle of a command.
void freeset(SET* kept) {
    NODE* p = kept->head;
    if (p != nullptr) p->prev->next = nullptr;
    while (p != nullptr) {
        NODE* next = p->next;
        freenode(p);
        p = next;
    }
    kept->head = nullptr;
    farfree(kept->details);
    kept->details = nullptr;
}

static_assert(int(NOADVANCE) == int(FONT_NOADVANCE) && int(NOBASE) == int(FONT_NOBASE), "the formats' values");

int16_t giveset(void) {
    fontout_begin(fontx, fonty, total, codereg[0] == '?' ? "" : codereg, codeenc);
    fontout_font(theset.descent, theset.xoff, theset.details);
    for (NODE* p = firstglyph(); p != nullptr; p = nextglyph(p))
        if (!fontout_glyph(p->image, p->code, p->advance, p->details)) return 0;
    return 1;
}
