// Undo and redo of the main screen: every change of the set is a step that
// keeps what the change took away. A step is its own inverse (it swaps what
// it keeps with what the set holds), so undo and redo are one operation and
// neither allocates. Steps live in the far heap and are the first memory to
// go: the set's allocations drop the oldest steps until they succeed.
#include <cstring>

#include "main.h"

enum { STEP_GLYPH, STEP_NODE, STEP_SET };

typedef struct step {
    struct step* older;
    struct step* newer;
    int16_t kind;
    int16_t num;            // the glyph the step is about
    int16_t before, after;  // the current glyph before and after the change
    uint32_t from, to;      // the set's state before and after
    uint8_t* block;         // STEP_GLYPH: the glyph's other bytes
    NODE* node;             // STEP_NODE: the glyph while it is out of the ring
    KEPT set;               // STEP_SET: the other set
} STEP;

static STEP* oldest;
static STEP* newest;
static STEP* done;  // the newest step not undone; null: all undone
static int16_t nsteps;
static uint32_t lastid;
uint32_t setversion;

// What the step keeps is given back to the heap.
static void freestep(STEP* s) {
    switch (s->kind) {
    case STEP_GLYPH: farfree(s->block); break;
    case STEP_NODE:
        if (s->node != nullptr) freenode(s->node);
        break;
    case STEP_SET: freeset(&s->set); break;
    }
    farfree(s);
}

// The steps that were undone: first to go, since a new change ends them.
static int16_t dropredo(void) {
    STEP* s = done != nullptr ? done->newer : oldest;
    if (s == nullptr) return 0;
    newest = s->older;
    if (newest != nullptr)
        newest->newer = nullptr;
    else
        oldest = nullptr;
    while (s != nullptr) {
        STEP* next = s->newer;
        freestep(s);
        nsteps--;
        s = next;
    }
    return 1;
}

static int16_t dropoldest(void) {
    STEP* s = oldest;
    if (s == nullptr) return 0;
    oldest = s->newer;
    if (oldest != nullptr)
        oldest->older = nullptr;
    else
        newest = nullptr;
    if (done == s) done = nullptr;
    freestep(s);
    nsteps--;
    return 1;
}

// One step of history given up: the redo steps, then the oldest. With no
// redo steps left, the oldest is never one of them.
static int16_t giveup(void) { return dropredo() || dropoldest(); }

void* setalloc(unsigned long nbytes) {
    void* p = farmalloc(nbytes);
    while (p == nullptr && giveup()) p = farmalloc(nbytes);
    return p;
}

void undo_forget(void) {
    while (giveup()) {}
    setversion = ++lastid;
}

// A step for a change just made, newest of all; null when not even its
// record fits, and then nothing older can be undone either.
static STEP* record(int16_t kind, int16_t num, int16_t before, int16_t after) {
    dropredo();
    STEP* s = (STEP*)setalloc(sizeof(STEP));
    if (s == nullptr) {
        undo_forget();
        return nullptr;
    }
    memset(s, 0, sizeof *s);
    s->kind = kind;
    s->num = num;
    s->before = before;
    s->after = after;
    s->from = setversion;
    s->to = setversion = ++lastid;
    s->older = newest;
    if (newest != nullptr)
        newest->newer = s;
    else
        oldest = s;
    newest = done = s;
    if (++nsteps > UNDO_DEPTH) dropoldest();
    return s;
}

void undo_put(int16_t num, uint8_t* block) {
    NODE* p = walk(num);
    uint16_t size = blocksize(fontx, fonty);
    if (memcmp(p->image, block, size) == 0) {
        farfree(block);
        return;
    }
    STEP* s = record(STEP_GLYPH, num, pnum, pnum);
    if (s != nullptr)
        s->block = p->image;
    else
        farfree(p->image);
    p->image = block;
}

void undo_insert(int16_t num) { record(STEP_NODE, num, pnum, pnum); }

void undo_erase(int16_t num) {
    int16_t after = pnum <= total - 1 ? pnum : total - 1;
    STEP* s = record(STEP_NODE, num, pnum, after);
    NODE* p = takenode(num);
    total--;
    if (s != nullptr)
        s->node = p;
    else
        freenode(p);
}

void undo_set(KEPT* old) {
    STEP* s = record(STEP_SET, 1, pnum, 1);
    if (s != nullptr)
        s->set = *old;
    else
        freeset(old);
    old->head = nullptr;
}

// Swaps what the step keeps with what the set holds.
static void toggle(STEP* s) {
    switch (s->kind) {
    case STEP_GLYPH: {
        NODE* p = walk(s->num);
        uint8_t* b = p->image;
        p->image = s->block;
        s->block = b;
        break;
    }
    case STEP_NODE:
        if (s->node != nullptr) {
            givenode(s->node, s->num);
            s->node = nullptr;
            total++;
        } else {
            s->node = takenode(s->num);
            total--;
        }
        break;
    case STEP_SET: swapset(&s->set); break;
    }
}

static void putcursor(int16_t n) {
    if (head == nullptr || n < 1) n = 1;
    if (head != nullptr && n > total) n = total;
    setcursor(n);
}

int16_t undo_back(void) {
    if (done == nullptr) return 0;
    STEP* s = done;
    toggle(s);
    setversion = s->from;
    done = s->older;
    putcursor(s->before);
    return 1;
}

int16_t undo_again(void) {
    STEP* s = done != nullptr ? done->newer : oldest;
    if (s == nullptr) return 0;
    toggle(s);
    setversion = s->to;
    done = s;
    putcursor(s->after);
    return 1;
}

int16_t undo_steps(void) { return nsteps; }

// A fresh run on a fresh heap: whatever the pointers held is gone already.
void undo_reset(void) {
    oldest = newest = done = nullptr;
    nsteps = 0;
    lastid = 0;
    setversion = 0;
}
