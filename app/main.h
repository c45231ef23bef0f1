// MAIN: the editor's state, glyph ring, commands, list view, edit room,
// files and size dialog.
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
} SET;
extern SET theset;
extern NODE*& head;
extern int16_t &fontx, &fonty, &total;
extern char (&codereg)[24];
extern char (&codeenc)[16];
extern char (&setname)[31];
extern uint32_t& cleanstate;
extern int16_t pnum, page, cx, cy;
extern NODE* refer;
extern uint8_t* buffer;   // the clipboard block
extern int16_t buffer_c;  // 1 while buffer holds a copied glyph
extern SIZE buffer_size;  // glyph size the clipboard was copied at

// The ring (main_ring.cpp). addnode returns 0 and changes nothing when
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
void dropring(void);                                     // frees every node, whatever total says
void givenode(NODE* p, int16_t num);                     // links p in where addnode(.., num) would put a copy
NODE* takenode(int16_t num);                             // unlinks glyph num and hands it over
void freenode(NODE* p);                                  // a node out of the ring, and its block

// A set put aside while a new one is built, so that a failed build can
// give it back whole.
void setaside(SET* kept);  // no set afterwards; the caller builds one
void putback(SET* kept);   // frees what was built, the kept set returns
void discard(SET* kept);   // the new set stays, the kept one goes to the undo history
void swapset(SET* kept);   // the kept set and the one in use change places
void freeset(SET* kept);   // frees a kept set, touching no global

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

// Undo history of the set (main_undo.cpp). Each call records a change of
// the set as one step, with the current glyph before and after it.
enum { UNDO_DEPTH = 1000 };
// Names the set's content: a new value with every change, the old one back
// with its undo. 0 at start (no set).
extern uint32_t setversion;
// farmalloc for the set: gives up undo history, oldest first, before it
// fails. History never costs the set an allocation.
void* setalloc(unsigned long nbytes);
int16_t undo_giveup(void);  // 1 when a step of history went to give its memory back
void undo_put(
    int16_t num,
    uint8_t* block);  // glyph num takes block (a fresh one) as its bytes; a step if it looks different
// The same with the glyph's advance and the set's baseline; a step if any changed.
void undo_putall(int16_t num, uint8_t* block, int16_t advance, int16_t descent);
void undo_insert(int16_t num);  // after a node went in as glyph num
void undo_erase(int16_t num);   // takes glyph num out of the set
void undo_set(SET* old);       // after a whole new set replaced `old`
void undo_forget(void);         // a change no step records: no undo past it
int16_t undo_back(void);        // 1 when a step was undone
int16_t undo_again(void);       // 1 when a step was redone
int16_t undo_steps(void);
void undo_reset(void);

// Commands and start-up (main.cpp).
void keycheck(void);
void keyalt_n(void);
// Builds a blank set of n glyphs of x by y and shows it; the old set stays
// when memory runs out. 1 on success.
int16_t newset(int16_t x, int16_t y, int16_t n);
// DIALOG_AREA (screen.h) saved into a new block (into a reserve when the
// heap has none left, so a dialog opens however little memory there is;
// null only if that is taken too); putdialog draws it back and frees it,
// or redraws the main screen for null.
uint8_t* savedialog(void);
void putdialog(uint8_t* block);
// A dialog's time: the key-state hook out, so that the library's key reader
// and line editor read through the BIOS, and the screen under the dialog
// saved; both put back when the scope ends, however it ends.
struct DIALOG {
    uint8_t* block;
    int16_t hooked;
    DIALOG();
    ~DIALOG();
};
void mainscreen(void);  // the main screen drawn whole: frame, list, cursor, status
// A message window over the dialog area that waits for one key, and gives it.
int16_t notice(const char* text);
// Puts the cursor on glyph n, with cx, cy and page to match.
void setcursor(int16_t n);
// Glyph num's bytes become a copy of `bytes`, as one undo step.
void storeglyph(int16_t num, const uint8_t* bytes);

// Recovery and the window's title (main_recover.cpp).
void offerrecovery(void);         // at start-up: the sets earlier runs kept, one taken back if the user wants
void keeprecovery(void);          // at every end: a changed set is kept, else the kept file goes
int16_t quitkept(void);           // Alt+X: keeprecovery; 0 when no place took the set: the editor goes on
int16_t letgo(void);              // 1 when the set may be replaced: unchanged, or the user lets it go
void setblank(void);              // the set is a blank one Alt+N just made
void retitle(void);               // the title shows the set's name, with * while it is changed
void setclean(const char* name);  // the set is the file `name` now (saved or loaded)
void recoveryreset(void);

// Files (main_file.cpp).
enum { LOAD_MISSING = 0, LOAD_OK = 1, LOAD_BAD, LOAD_NOMEM, LOAD_CANCEL, LOAD_UNREADABLE, LOAD_SIZE };
void save(void);
int16_t load(void);
int16_t saveset(const char* name);     // 1 when the file was written whole
int16_t loadset(const char* name);     // one of the LOAD_ codes; LOAD_SIZE: an outline font, loadpixels unset
extern int16_t loadpixels;             // the pixel size an outline font is drawn at; 0: ask
void exportset(void);                  // Alt+W: the set in the format its name's extension asks for
const char* losstext(int16_t kind);    // a FONTLOSS_ kind's message, a printf format of its count
extern int32_t loadleft;               // glyphs the last load left out past 32767
void nocodes(void);                    // a new set: no charset
int32_t codedglyphs(void);             // the glyphs that carry a code
int16_t giveset(void);                 // the set handed to fontout_ whole; 0 when memory ran out
extern int32_t lastfirst;              // the first code the last export of a set without codes took

// List view (main_list.cpp).
void imagelist(void);
void imagewindow(int16_t op);
void imagegoto(int16_t n);  // the cursor on glyph n, which is kept in 1 to total
int16_t columns(void);
int16_t rows(void);

// Edit room (main_edit.cpp).
void ImageEdit(void);
void Editkeycheck(void);
void Point(int16_t ax, int16_t ay, int16_t px, int16_t py, int16_t color, uint8_t* bitimage);
void Zoomin(int16_t x, int16_t y);
void keepeditroom(void);  // at an end inside the room: the preview into the glyph
extern int16_t zoom;      // pixels a grid cell takes, its line included (10 at start)

// A file's DOS name from a dialog: a folder and the name in it.
enum { FILE_NAME = 256 };
// The prompt window with the folder's list under it (main_files.cpp): name
// gets the file chosen or typed, its folder before it; 0 when Esc ended it.
int16_t askfile(const char* prompt, char* name);

// Prompt window with an input line; 0 when Esc (or a failed line editor)
// ended it. text gets 31 bytes: the answer, without the field's blanks after it.
int16_t askline(const char* prompt, char* text);
// The same with text (up to 30 bytes) offered as the answer: a first key typed replaces it.
int16_t askanswer(const char* prompt, char* text);
// An answer naming a glyph: digits a glyph number (*number; 0 for none
// such); U+XXXX a code point and a typed character (Hangul or Latin) its
// own, through the charset; 0x... the font's own code. The code in the
// charset, -1 for none (and for a number).
int32_t askedcode(const char* text, const char* registry, const char* encoding, int16_t* number);

// Size dialog (main_size.cpp). 1 when all three answers were accepted,
// 0 when Esc abandoned it; the answers go to *x, *y, *n.
int16_t newvalue(int16_t* x, int16_t* y, int16_t* n);
int16_t answer(const char* text);  // low 16 bits of the number, read as atol reads it

// The font workshop (main_jamo.cpp, main_preview.cpp).
// A set of the library's Hangul font layout: 382 pieces of 16 x 16.
int16_t isjamoset(void);
// The jamo set in memory as the library's Hangul font (jamofont, its
// pieces in the file's order, and setfont over them); 0 when memory ran
// out. freejamofont gives the memory back.
extern uint8_t* jamofont;
extern linkedin_hanfont_t setfont;
int16_t makejamofont(void);
void freejamofont(void);
// The current window's fonts, kept while the set's own are lent to it.
typedef struct {
    hanfont_t HAN;
    uint8_t *HAN1, *HAN2, *HAN3;
    fontindex_t fontindex;
    engfont_t ENG;
    egrfont_t EGR;
} FONTS;
void keepfonts(FONTS* f);
void putfonts(const FONTS* f);
// The modern syllables (0 for U+AC00) composed with a piece, in code
// order, into uses; their count.
int16_t jamouses(int16_t piece, int16_t* uses);
// Pixels of syllable s inked by two pieces or more, from jamofont, into 16
// rows (bit 15 leftmost); 1 when there is any.
int16_t jamooverlap(int16_t s, uint16_t* rows);
// Alt+J's screen with its first page, for piece (0-based) of the set in
// jamofont; keyalt_j then runs its keys.
void jamoview(int16_t piece);
void keyalt_j(void);
// Alt+W of a syllable font to HANKOP.FNT: the pieces fitted in the set's
// place for the export, with the fit shown; 0 when Esc there abandoned it.
// 1 with nothing done for any other export.
int16_t fitreport(const char* name);
// Alt+P: what the set in memory can be previewed as, the last line shown
// (up to PREVIEW_LINE bytes), and the preview screen for a text from
// PREVIEW_Y down to PREVIEW_END (0 when memory ran out).
enum { PREVIEW_NONE, PREVIEW_JAMO, PREVIEW_LATIN, PREVIEW_CODED };
enum { PREVIEW_LINE = 76, PREVIEW_Y = 28, PREVIEW_END = 380 };
extern char previewline[PREVIEW_LINE + 1];
extern const char* const previewsample;  // the first line offered
int16_t previewkind(void);
int16_t previewshow(const char* text);
void keyalt_p(void);

// The mouse (main_mouse.cpp), read once a pass by readmouse.
typedef struct {
    int16_t x, y, buttons;  // where it is, the buttons held (bit 0 left, 1 right)
    int16_t pressed[2];     // presses of the left, right button since the last pass
    int16_t pressx[2], pressy[2];  // where the last of them was
    int16_t twice;          // the left press was the second of a double click
    int16_t wheel;          // notches since the last pass, toward the user positive
    int16_t moved;          // it moved since the last pass
    int16_t used;           // moved or pressed once: the pointer is shown
} MOUSE;
extern MOUSE mouse;
extern int16_t hasmouse;  // a mouse driver answered at start-up
void readmouse(void);
void mousereset(void);
int16_t inside(int16_t x, int16_t y, int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// The editor's own texts.
extern const char* const msg_nofile;
extern const char* const msg_badfile;
extern const char* const msg_nosave;
extern const char* const msg_noread;
extern const char* const msg_nomem;
extern const char* const msg_nojamo;
extern const char* const msg_noformat;
extern const char* const msg_useexport;
extern const char* const msg_nomoreundo;
extern const char* const msg_nopreview;
