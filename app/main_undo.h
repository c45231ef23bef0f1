// Undo history: a history of steps, and the set's, with the set's memory.
#pragma once

#include <cstdint>

#include "main_ring.h"

// A history of steps, oldest to newest; `done` is the newest not undone
// (null: all undone). A step is a record that starts with a HISTITEM;
// release frees it and what it keeps.
typedef struct histitem {
    struct histitem* older;
    struct histitem* newer;
} HISTITEM;
typedef struct {
    HISTITEM* oldest;
    HISTITEM* newest;
    HISTITEM* done;
    int16_t count;
    void (*release)(HISTITEM* item);
} HISTORY;
void hist_add(HISTORY* h, HISTITEM* item);  // the newest step, after the undone ones went
int16_t hist_dropredo(HISTORY* h);          // 1 when undone steps went
int16_t hist_dropoldest(HISTORY* h);        // 1 when a step went
void hist_clear(HISTORY* h);
HISTITEM* hist_undo(HISTORY* h);  // the step to undo now, or null
HISTITEM* hist_redo(HISTORY* h);  // the step to redo now, or null

// Undo history of the set. Each call records a change of
// the set as one step, with the current glyph before and after it.
enum { UNDO_DEPTH = 1000 };
// Names the set's content: a new value with every change, the old one back
// with its undo. 0 at start (no set).
extern uint32_t setversion;
int16_t undo_giveup(void);  // 1 when a step of history went to give its memory back; setalloc's giveup
void discard(SET* kept);    // the new set stays, the kept one goes to the undo history
void undo_put(
    int16_t num,
    uint8_t* block);  // glyph num takes block (a fresh one) as its bytes; a step if it looks different
// The same with the glyph's advance and the set's baseline; a step if any changed.
void undo_putall(int16_t num, uint8_t* block, int16_t advance, int16_t descent);
void undo_insert(int16_t num);  // after a node went in as glyph num
void undo_erase(int16_t num);   // takes glyph num out of the set
void undo_set(SET* old);        // after a whole new set replaced `old`
void undo_forget(void);         // a change no step records: no undo past it
// 1 when a step was undone (redone); pnum is then the glyph that was
// current with it, for the caller to put the cursor on.
int16_t undo_back(void);
int16_t undo_again(void);
int16_t undo_steps(void);
void undo_reset(void);  // also makes undo_giveup setalloc's giveup
