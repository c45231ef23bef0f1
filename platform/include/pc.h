// The machine as the system's code sees it: real-mode memory, I/O ports,
// the interrupt flag and vectors, BIOS services, DOS files and exit, the
// far heap and the clock. This is the only platform header that app/ and
// hangul/ include; everything behind it lives in platform/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The system's own entry point (the program's `main`). The host's main()
// lives in the front-end and runs it on the stand-in.
int pcmain(void);

// ---- Real-mode memory -------------------------------------------------
// One 1 MiB address space; linear = seg * 16 + off. A segment window is
// always 64 KiB of emulated memory: MK_FP(seg, 0)[off16] with a 16-bit
// offset can never reach host memory outside the machine.
uint8_t* MK_FP(uint16_t seg, uint16_t off);
uint8_t peekb(uint16_t seg, uint16_t off);
void pokeb(uint16_t seg, uint16_t off, uint8_t value);
uint16_t peek(uint16_t seg, uint16_t off);  // little-endian word
void poke(uint16_t seg, uint16_t off, uint16_t value);

// ---- I/O ports and the interrupt flag ---------------------------------
uint8_t inportb(uint16_t port);
void outportb(uint16_t port, uint8_t value);
void disable(void);  // cli
void enable(void);   // sti

// ---- Interrupt vectors (DOS int 21h, functions 35h and 25h) -----------
typedef void (*interrupt_t)(void);
interrupt_t dos_getvect(int intno);
void dos_setvect(int intno, interrupt_t handler);

// ---- BIOS and driver services by register image -------------------------
// int 10h video, int 16h keys (0 read, 1 peek, 2 shift flags, 5 store a
// key word), int 33h the mouse driver (0 reset, 1 show, 2 hide, 3 position
// and buttons, 4 set position, 5 and 6 press and release counters, with
// BX = -1 function 5 gives the wheel's notches, 7 and 8 ranges, 0Bh motion,
// 11h wheel check).
struct WORDREGS {
    uint16_t ax, bx, cx, dx, si, di, cflag, flags;
};
struct BYTEREGS {
    uint8_t al, ah, bl, bh, cl, ch, dl, dh;
};
union REGS {
    WORDREGS x;
    BYTEREGS h;
};
enum : uint16_t { FLAG_CARRY = 0x0001, FLAG_ZERO = 0x0040 };
// Returns AX as the service leaves it; out->x.flags holds the flags.
// Every int 16h call is a poll point (keyboard bytes may arrive); function
// 0 waits there, with interrupts enabled, until a key is in the buffer.
int int86(int intno, const REGS* in, REGS* out);

// ---- Keyboard ------------------------------------------------------------
// 1 while a key with this set-1 make code (0 to 127, with or without the 0xE0
// prefix) is down: the keyboard controller has passed its make code and not
// yet its break code, whatever handler took them. A PC's controller keeps no
// such state; the stand-in's does, so that a handler going into vector 9 can
// start from the keys really held.
int kbd_held(uint8_t code);

// Set-1 make codes of the keys the editor and its tests name; a break code
// is the make code plus SC_BREAK. The grey keys (after 0xE0) give the codes
// of their keypad twins, right Ctrl and right Alt those of the left ones.
// clang-format off
enum : uint8_t {
    SC_ESC = 0x01, SC_W = 0x11, SC_E = 0x12, SC_I = 0x17, SC_ENTER = 0x1C, SC_CTRL = 0x1D,
    SC_S = 0x1F, SC_D = 0x20, SC_J = 0x24, SC_K = 0x25, SC_L = 0x26,
    SC_LSHIFT = 0x2A, SC_X = 0x2D, SC_C = 0x2E, SC_V = 0x2F, SC_N = 0x31,
    SC_M = 0x32, SC_RSHIFT = 0x36, SC_ALT = 0x38, SC_UP = 0x48, SC_LEFT = 0x4B,
    SC_RIGHT = 0x4D, SC_DOWN = 0x50,
    SC_R = 0x13, SC_Y = 0x15, SC_U = 0x16, SC_G = 0x22, SC_H = 0x23,
    SC_HOME = 0x47, SC_PGUP = 0x49, SC_END = 0x4F, SC_PGDN = 0x51,
    SC_P = 0x19, SC_MINUS = 0x0C, SC_EQUALS = 0x0D, SC_PADMINUS = 0x4A, SC_PADPLUS = 0x4E,
    SC_LBRACKET = 0x1A, SC_RBRACKET = 0x1B,
    SC_BREAK = 0x80,
};
// clang-format on

// ---- Clock -------------------------------------------------------------
#define CLK_TCK 18.2
long biosclock(void);  // timer ticks since start, 18.2 a second; a poll point

// ---- Idle -------------------------------------------------------------
// Called once per pass of a polling loop: returns at once if input is
// pending, else waits at most one display frame. Presents the screen.
void pc_idle(void);
// pc_idle() for a loop that has nothing to do before biosclock() reaches
// tick (the cursor's next blink): a host on its own clock may sleep until
// then, or until input comes.
void pc_idle_until(long tick);

// ---- DOS files, handle output and exit ---------------------------------
// fopen with a DOS name: Johab Hangul is turned into UTF-8, backslashes
// into slashes. The five font names fall back to the program's fonts/.
// Only a regular file opens, and opening never waits: a FIFO, a device or
// a folder is refused. dos_error() tells why an open failed.
FILE* dos_fopen(const char* name, const char* mode);
// The program's own copy of a file it ships (one of the five font names),
// found where it was installed and never in the current folder, as a DOS
// name for dos_fopen; null when there is none.
const char* dos_ownfile(const char* name);
// A file that is to take the place of `name` (or be it, when there is none
// yet), open for writing. It is written to a new file beside the old one,
// synced, and takes its place only at dos_fcommit, so a failed write or a
// crash leaves the old file as it was. The old file keeps what it is:
// through a symbolic link its target is replaced (a link to nothing gets
// its target only then), and its mode, owner, ACL and extended attributes
// carry over; a file with other hard links, or one whose owner or
// attributes cannot be kept, or one in a folder that takes no new files is
// written in place instead (see dos_finplace). Null (see dos_error)
// wherever opening `name` for writing would fail, and for anything that is
// not a regular file.
FILE* dos_fcreate(const char* name);
// Nonzero when the file from dos_fcreate is written in place: the content
// is held back until dos_fcommit, which first copies the old file (to
// NAME~ beside it, else into the state folder or the temporary one) and
// removes the copy once the new content is on disk; a run killed
// meanwhile leaves the copy. With no room for a copy the save fails.
int dos_finplace(FILE* f);
// Closes a file from dos_fcreate. With `keep` set and every write and the
// close good, the new content takes the old file's place: 0 then. Otherwise
// the fresh file is removed and the old one is left as it was; -1.
int dos_fcommit(FILE* f, int keep);
// Why the last dos_fopen or dos_fcreate failed.
enum {
    DOSERR_NOFILE = 2,   // no such file or folder
    DOSERR_DENIED = 5,   // it exists, but may not be opened that way
    DOSERR_NOTFILE = 6,  // not a regular file (folder, FIFO, device)
    DOSERR_FAILED = 31,  // anything else
};
int dos_error(void);
int dos_remove(const char* name);
// Folder search (int 21h 4Eh, 4Fh): the first entry of a folder (a DOS name,
// "" for the current one), then the next: 0, or -1 when there is none.
// Folders and regular files only; names beginning with a dot, and names no
// DOS name can spell, are left out. The order is the host's.
enum { DOSATTR_DIR = 0x10 };
struct DOSFIND {
    uint8_t attrib;  // DOSATTR_DIR for a folder
    uint32_t size;   // a file's bytes
    char name[256];  // Johab
    size_t next;     // the search's own
};
int dos_findfirst(const char* folder, DOSFIND* f);
int dos_findnext(DOSFIND* f);
int dos_write(int handle, const void* buf, unsigned count);  // int 21h 40h
int dos_atexit(void (*fn)(void));
[[noreturn]] void dos_exit(int code);  // runs the atexit handlers

// ---- Far heap ------------------------------------------------------------
void* farmalloc(unsigned long nbytes);  // null when the heap is exhausted
void farfree(void* block);
unsigned long farcoreleft(void);  // exact free bytes

// ---- What a host has and a DOS PC has not ---------------------------------
// Recovery files: a changed set the program ends without saving is kept
// for the next start. Their DOS names start with a byte no one types and
// name files of the host's state folder ($XDG_STATE_HOME/glyphed/, else
// ~/.local/state/glyphed/), which is used only while it is the user's own
// and closed to others, and never through a link. dos_fopen (to read),
// dos_fcreate and dos_remove take them like any name, and the same name
// with another extension names another file there.
// This run's own name, unique to it, so that editors running at once keep
// their sets apart; null when the host keeps none.
const char* pc_recoveryname(void);
// The next set an earlier run kept (newest first: in the state folder, or
// left in the current folder), that no running editor holds; this run holds
// it until the next call. Null when there is no more.
const char* pc_recoveryoffer(void);
// Where this run's set goes when its own name cannot take it: a fresh name
// in the current folder that says what it is.
const char* pc_recoveryelsewhere(void);
// The window's title, Johab text; a front-end without a title ignores it.
void pc_title(const char* text);
// A request from the host to end (the window closed, SIGTERM, SIGINT and
// the other signals that end a program, the page closed) reaches the
// program at its next poll point as dos_exit(1), so its exit handlers run
// as for any other end.
