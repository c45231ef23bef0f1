// Undo and redo of the main screen: every change of the set is a step that
// keeps what the change took away. A step is its own inverse (it swaps what
// it keeps with what the set holds), so undo and redo are one operation and
// neither allocates. Steps live in the far heap and are the first memory to
// go: the set's allocations drop the oldest steps until they succeed.
#include <cstring>

#include "hangul.h"
#include "main_ring.h"
#include "main_undo.h"

// ---- A history: steps oldest to newest, and how far they are undone ----------

void hist_add(HISTORY* h, HISTITEM* item) {
    hist_dropredo(h);
    item->newer = nullptr;
    item->older = h->newest;
    if (h->newest != nullptr)
        h->newest->newer = item;
    else
        h->oldest = item;
    h->newest = h->done = item;
    h->count++;
}

static void unlinkitem(HISTORY* h, HISTITEM* item) {
    if (item->older != nullptr)
        item->older->newer = item->newer;
    else
        h->oldest = item->newer;
    if (item->newer != nullptr)
        item->newer->older = item->older;
    else
        h->newest = item->older;
    if (h->done == item) h->done = item->older;
    h->count--;
    h->release(item);
}

int16_t hist_dropredo(HISTORY* h) {
    if (h->newest == h->done) return 0;
    while (h->newest != h->done) unlinkitem(h, h->newest);
    return 1;
}

int16_t hist_dropoldest(HISTORY* h) {
    if (h->oldest == nullptr) return 0;
    unlinkitem(h, h->oldest);
    return 1;
}

void hist_clear(HISTORY* h) {
    while (hist_dropoldest(h)) {}
}

HISTITEM* hist_undo(HISTORY* h) {
    HISTITEM* item = h->done;
    if (item != nullptr) h->done = item->older;
    return item;
}

HISTITEM* hist_redo(HISTORY* h) {
    HISTITEM* item = h->done != nullptr ? h->done->newer : h->oldest;
    if (item != nullptr) h->done = item;
    return item;
}

// ---- The set's history ------------------------------------------------------------

enum { STEP_GLYPH, STEP_NODE, STEP_SET };

typedef struct step {
    HISTITEM link;  // first: a step is a history item
    int16_t kind;
    int16_t num;            // the glyph the step is about
    int16_t before, after;  // the current glyph before and after the change
    uint32_t from, to;      // the set's state before and after
    uint8_t* block;         // STEP_GLYPH: the glyph's other bytes,
    int16_t advance;        // its other advance
    int16_t descent;        // and the set's other baseline
    NODE* node;             // STEP_NODE: the glyph while it is out of the ring
    SET set;               // STEP_SET: the other set
} STEP;

// What the step keeps is given back to the heap.
static void freestep(HISTITEM* item) {
    STEP* s = (STEP*)item;
    switch (s->kind) {
    case STEP_GLYPH: farfree(s->block); break;
    case STEP_NODE:
        if (s->node != nullptr) freenode(s->node);
        break;
    case STEP_SET: freeset(&s->set); break;
    }
    farfree(s);
}

static HISTORY steps = {nullptr, nullptr, nullptr, 0, freestep};
static uint32_t lastid;
uint32_t setversion;

static int16_t dropredo(void) { return hist_dropredo(&steps); }
static int16_t dropoldest(void) { return hist_dropoldest(&steps); }

// One step of history given up: the redo steps, then the oldest. With no
// redo steps left, the oldest is never one of them.
int16_t undo_giveup(void) { return dropredo() || dropoldest(); }

void undo_forget(void) {
    while (undo_giveup()) {}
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
    hist_add(&steps, &s->link);
    if (steps.count > UNDO_DEPTH) dropoldest();
    return s;
}

void undo_putall(int16_t num, uint8_t* block, int16_t advance, int16_t descent) {
    NODE* p = walk(num);
    // The block goes in whatever it holds (a store takes the preview's bit
    // phase), but only a change to see is a step to undo.
    int16_t same = samepixels(p->image, block) && advance == p->advance && descent == theset.descent;
    STEP* s = same ? nullptr : record(STEP_GLYPH, num, pnum, pnum);
    if (s != nullptr) {
        s->block = p->image;
        s->advance = p->advance;
        s->descent = theset.descent;
    } else {
        farfree(p->image);
    }
    p->image = block;
    p->advance = advance;
    theset.descent = descent;
}

// A paste or a store of pixels alone: the glyph keeps its metrics.
void undo_put(int16_t num, uint8_t* block) { undo_putall(num, block, walk(num)->advance, theset.descent); }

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

// The kept set becomes the undo step of the change, which frees it when
// the step goes.
void discard(SET* kept) { undo_set(kept); }

void undo_set(SET* old) {
    STEP* s = record(STEP_SET, 1, pnum, 1);
    if (s != nullptr)
        s->set = *old;
    else
        freeset(old);
    old->head = nullptr;
    old->details = nullptr;
}

// Swaps what the step keeps with what the set holds.
static void toggle(STEP* s) {
    switch (s->kind) {
    case STEP_GLYPH: {
        NODE* p = walk(s->num);
        uint8_t* b = p->image;
        p->image = s->block;
        s->block = b;
        int16_t a = p->advance, d = theset.descent;
        p->advance = s->advance;
        theset.descent = s->descent;
        s->advance = a;
        s->descent = d;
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

// The current glyph the step had, kept inside the set; the caller puts the
// list view's cursor on it.
static void putcursor(int16_t n) {
    if (head == nullptr || n < 1) n = 1;
    if (head != nullptr && n > total) n = total;
    pnum = n;
}

int16_t undo_back(void) {
    STEP* s = (STEP*)hist_undo(&steps);
    if (s == nullptr) return 0;
    toggle(s);
    setversion = s->from;
    putcursor(s->before);
    return 1;
}

int16_t undo_again(void) {
    STEP* s = (STEP*)hist_redo(&steps);
    if (s == nullptr) return 0;
    toggle(s);
    setversion = s->to;
    putcursor(s->after);
    return 1;
}

int16_t undo_steps(void) { return steps.count; }

// A fresh run on a fresh heap: whatever the pointers held is gone already.
void undo_reset(void) {
    steps.oldest = steps.newest = steps.done = nullptr;
    steps.count = 0;
    lastid = 0;
    setversion = 0;
    giveup = undo_giveup;
}
