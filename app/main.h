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
} NODE;

typedef struct Size {
    int16_t fontx;
    int16_t fonty;
} SIZE;

extern int16_t fontx, fonty, total;
extern int16_t pnum, page, cx, cy;
extern NODE* head;
extern NODE* refer;
extern uint8_t* buffer;   // the clipboard block
extern int16_t buffer_c;  // 1 while buffer holds a copied glyph
extern SIZE buffer_size;  // glyph size the clipboard was copied at

// The ring (main_ring.cpp). addnode returns 0 and changes nothing when
// memory runs out; makeallnode returns 0 and leaves no ring behind.
int16_t addnode(uint8_t* image, int16_t num);
uint8_t* appendnode(void);  // a new last node's block, for the caller to fill; null when memory runs out
void erasenode(void);
int16_t makeallnode(void);
void eraseallnode(void);
uint16_t blocksize(int16_t x, int16_t y);  // glyph block bytes for x by y pixels
uint8_t* newblock(void);                   // a cleared block of the current glyph block size
NODE* walk(int16_t steps);                 // `steps` along next from head, through refer
void dropring(void);                       // frees every node, whatever total says

// A set put aside while a new one is built, so that a failed build can
// give it back whole.
typedef struct {
    NODE* head;
    int16_t fontx, fonty, total;
} KEPT;
void setaside(KEPT* kept);  // no set afterwards; the caller builds one
void putback(KEPT* kept);   // frees what was built, the kept set returns
void discard(KEPT* kept);   // the new set stays, the kept one is freed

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
// A message window over the dialog area that waits for one key, and gives it.
int16_t notice(const char* text);
// Puts the cursor on glyph n, with cx, cy and page to match.
void setcursor(int16_t n);

// Files (main_file.cpp).
enum { LOAD_MISSING = 0, LOAD_OK = 1, LOAD_BAD, LOAD_NOMEM, LOAD_CANCEL, LOAD_UNREADABLE };
void save(void);
int16_t load(void);
int16_t saveset(const char* name);     // 1 when the file was written whole
int16_t loadset(const char* name);     // one of the LOAD_ codes
void exportset(void);                  // Alt+W: the set in the format its name's extension asks for
extern int32_t loadleft;               // glyphs the last load left out past 32767
extern char codereg[24], codeenc[16];  // the charset of the glyphs' codes ("" none)
void nocodes(void);                    // a new set: no charset

// List view (main_list.cpp).
void imagelist(void);
void imagewindow(int16_t op);
int16_t columns(void);
int16_t rows(void);

// Edit room (main_edit.cpp).
void ImageEdit(void);
void Editkeycheck(void);
void Point(int16_t ax, int16_t ay, int16_t px, int16_t py, int16_t color, uint8_t* bitimage);
void Zoomin(int16_t x, int16_t y);

// Prompt window with an input line; 0 when Esc (or a failed line editor)
// ended it. text gets 31 bytes.
int16_t askline(const char* prompt, char* text);

// Size dialog (main_size.cpp). 1 when all three answers were accepted,
// 0 when Esc abandoned it; the answers go to *x, *y, *n.
int16_t newvalue(int16_t* x, int16_t* y, int16_t* n);
int16_t answer(const char* text);  // low 16 bits of the number, read as atol reads it

// The editor's own texts.
extern const char* const msg_nofile;
extern const char* const msg_badfile;
extern const char* const msg_nosave;
extern const char* const msg_noread;
extern const char* const msg_nomem;
extern const char* const msg_noformat;
