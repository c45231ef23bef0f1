// The set: its one record, the glyph ring, the glyphs' pixels.
#pragma once

#include <cstdint>

#include "hangul.h"

typedef struct node {
    struct node* prev;
    struct node* next;
    uint8_t* image;
    int32_t code;  // the character code the glyph came with from a font file, -1 none
    // What else a font file gave the glyph: the pixels the pen moves past it
    // (NOADVANCE: the cell's width), and the rest as the formats' block
    // (fontfile.h: its name, box, further codes), null for none.
    int16_t advance;
    uint8_t* details;
} NODE;
enum { NOADVANCE = -32768, NOBASE = -32768 };  // fontfile.h's FONT_NOADVANCE and FONT_NOBASE

typedef struct Size {
    int16_t fontx;
    int16_t fonty;
} SIZE;

// The set: its ring, glyph size and count, the charset of its codes and
// the file it is (the name it was last saved to or loaded from, "" for
// none, and the setversion that file holds, 0 for never). One record with
// one instance; the names the set's parts have always had are its fields.
// A set put aside while another is built, or kept by an undo step, is a
// record of the same kind, so keeping and using one is an assignment.
typedef struct {
    NODE* head;
    int16_t fontx, fonty, total;
    char codereg[24], codeenc[16];  // the charset of the glyphs' codes ("" none)
    char name[31];
    uint32_t clean;
    // What its font file said of the font: the baseline (rows of the cell
    // below it; NOBASE none), the cell's left edge from the glyph origin,
    // and the rest as the formats' block (name, size, properties), null none.
    int16_t descent;
    int16_t xoff;
    uint8_t* details;
    // A file past 32767 glyphs loads in part: its name and the glyphs of it
    // that stayed out of the set (0 none).
    char partof[31];
    int32_t left;
} SET;
extern SET theset;
extern NODE*& head;
extern int16_t &fontx, &fonty, &total;
extern char (&codereg)[24];
extern char (&codeenc)[16];
extern char (&setname)[31];
extern uint32_t& cleanstate;
extern int16_t pnum;  // the current glyph, 1 to total
extern NODE* refer;

// farmalloc for the set: gives up what giveup gives back (the undo
// history, oldest first) before it fails, so the history never costs the
// set an allocation. giveup: 1 when it gave something back.
void* setalloc(unsigned long nbytes);
extern int16_t (*giveup)(void);

// The ring. addnode returns 0 and changes nothing when
// memory runs out; makeallnode returns 0 and leaves no ring behind.
int16_t addnode(uint8_t* image, int16_t num);
uint8_t* appendnode(void);  // a new last node's block, for the caller to fill; null when memory runs out
int16_t addhead(
    uint8_t* image);  // a copy of image linked in as the new head (template); 0 when memory runs out
uint8_t* blankblock(
    void);  // a blank glyph from the cleared list area, for the caller to free; null when memory runs out
void erasenode(void);
int16_t makeallnode(void);
void eraseallnode(void);
uint16_t blocksize(int16_t x, int16_t y);  // glyph block bytes for x by y pixels
uint8_t* newblock(void);                   // a cleared block of the current glyph block size
// A glyph block's pixels (1 set, 0 clear), at the block's own bit phase.
int16_t glyphpixel(const uint8_t* block, int16_t x, int16_t y);
void setglyphpixel(uint8_t* block, int16_t x, int16_t y, int16_t on);
int16_t samepixels(const uint8_t* a, const uint8_t* b);  // of the current size
NODE* walk(int16_t steps);                               // `steps` along next from head, through refer
// The glyphs in order, the one way through them all:
//     for (NODE* p = firstglyph(); p != nullptr; p = nextglyph(p))
NODE* firstglyph(void);               // glyph 1, null when there is none
NODE* nextglyph(const NODE* p);       // the glyph after p, null after the last
void dropring(void);                  // frees every node, whatever total says
void givenode(NODE* p, int16_t num);  // links p in where addnode(.., num) would put a copy
NODE* takenode(int16_t num);          // unlinks glyph num and hands it over
void freenode(NODE* p);               // a node out of the ring, and its block

// A set put aside while a new one is built, so that a failed build can
// give it back whole.
void setaside(SET* kept);  // no set afterwards; the caller builds one
void putback(SET* kept);   // frees what was built, the kept set returns
void swapset(SET* kept);   // the kept set and the one in use change places
void freeset(SET* kept);   // frees a kept set, touching no global
// The set handed to the formats whole (fontout_, with its details), for an
// export, a preview or what a save loses; 0 when memory ran out.
int16_t giveset(void);
