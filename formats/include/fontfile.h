// The editor's way to the font formats: plain records and calls over image
// blocks, so the editor sees no library types. It reads a file through
// the DOS calls and hands its bytes over; it gets a file's bytes back to
// write through its own safe save. One font in and one out at a time.
#pragma once

#include <cstdint>

typedef struct {
    int16_t width, height;            // the glyph size (0 past 300: more than the editor takes)
    int32_t count;                    // glyphs in the file
    int16_t glyphset;                 // 1: a glyph-set file, its records taken as they are
    int16_t coded;                    // 1 when a glyph has a code
    char registry[24], encoding[16];  // the codes' charset ("ISO10646", "1" for Unicode)
    int16_t descent;                  // rows of the cell below the baseline; FONT_NOBASE: none said
    int16_t xoff;                     // the cell's left edge from the glyph origin
    int32_t built;                    // glyphs already in the editor's set, through its sink
} FONTINFO;

// What a font file says beyond the pixels and codes travels with the set as
// plain blocks the editor keeps and hands back whole: the font's (its name,
// size, resolution, properties and comments; its first 4 bytes its length)
// and a glyph's (its name, box, SWIDTH, a code outside the charset, the
// Unicode table's code points and sequences; its first 2 bytes its length).
// The advance and the baseline, which the editor changes, are its own.
enum { FONT_NOBASE = -32768 };     // a descent no file gave
enum { FONT_NOADVANCE = -32768 };  // an advance no file gave: the cell's width
uint32_t fontdetails_size(const uint8_t* details);  // a font's block, 0 for null
uint16_t glyphdetails_size(const uint8_t* details);  // a glyph's block, 0 for null

void fontin_begin(void);
// The file's size, told before its bytes come, so that they take one buffer.
void fontin_expect(uint32_t size);
int16_t fontin_add(const uint8_t* bytes, uint16_t n);  // 0 when memory ran out
// Where a font read as its bytes come (a BDF that says it has at most
// `most` glyphs) puts each glyph at once, so that no second copy of the set
// is made: `cell` is told the glyph size first (0: not taken, the font is
// then read as any other), then `glyph` gives each glyph's image block for
// its pixels and, when `size` is not 0, room of that many bytes for its
// details (null: memory ran out, fontin_add then returns 0). Glyphs past
// `most` are only counted (FONTINFO's `built` is then less than `count`).
// Given after fontin_begin.
typedef struct {
    int16_t (*cell)(int16_t width, int16_t height);
    uint8_t* (*glyph)(int32_t code, int16_t advance, uint16_t size, uint8_t** details);
    int32_t most;
} FONTSINK;
void fontin_sink(const FONTSINK* sink);
// A glyph-set file read record by record into the set's own blocks: the
// size its first record's header (8 bytes) gives, 0 when it is no
// record's; and 1 when a record's header is one of a width x height set.
int16_t fontin_glyphset(const uint8_t* header, int16_t* width, int16_t* height);
int16_t fontin_record(const uint8_t* header, int16_t width, int16_t height);
// 1 when the bytes are an outline font with no bitmaps of the size given
// (0: any): it is read at a pixel size, given before fontin_read.
int16_t fontin_needsize(int16_t pixels);
void fontin_size(int16_t pixels);
// The bytes read by content (the name tells the library's font files).
// 1 with *info filled, 0 when they are no font file, -1 when the font is
// more than memory (or the readers' limits) hold.
int16_t fontin_read(const char* name, FONTINFO* info);
// Glyph i into block (at least 8 + height x ((width + 14) div 8) bytes) as
// an image block; its code, -1 for none.
int32_t fontin_glyph(int32_t i, uint8_t* block);
int32_t fontin_code(int32_t i);  // glyph i's code alone, -1 for none
int16_t fontin_advance(int32_t i);  // glyph i's advance, FONT_NOADVANCE for none
// The bytes of the font's block and of glyph i's into `to` (null: only
// their count); 0 when the file says nothing more.
uint32_t fontin_fontdetails(uint8_t* to);
uint16_t fontin_details(int32_t i, uint8_t* to);
void fontin_end(void);
// What a file is, by its first n bytes (head) and its whole size, as a
// list of files marks it: the word of a format the editor reads
// ("glyphset", "bdf", "psf2", ...), or null. A compressed file is not
// looked into.
const char* fontin_kind(const uint8_t* head, uint32_t n, uint32_t size, const char* name);

typedef struct {
    int16_t kind;  // FONTLOSS_ below
    int32_t count;
} FONTLOSS;
enum {
    FONTLOSS_DROPPED,     // glyphs past the target's count left out
    FONTLOSS_PADDED,      // blank glyphs added to a fixed count
    FONTLOSS_RESIZED,     // glyphs cut or padded to the target's size
    FONTLOSS_CODES,       // codes the target cannot hold
    FONTLOSS_UNCODED,     // glyphs without a code left out
    FONTLOSS_RENUMBERED,  // codes changed to the target's own
    FONTLOSS_UNICODE,     // Unicode table entries past a glyph's code
    FONTLOSS_SEQUENCES,   // code points or sequences the target cannot hold
    FONTLOSS_WIDTHS,      // glyphs' own widths
    FONTLOSS_NAMES,       // glyph names
    FONTLOSS_FONT,        // the font's name, size, properties, comments, baseline
    FONTLOSS_SHARED,      // glyphs whose code an earlier one has
    FONTLOSS_BYTES,       // the console will not load it: its bytes,
    FONTLOSS_GLYPHS,      // its glyphs,
    FONTLOSS_WIDTH        // its width
};

// A set of about `glyphs` glyphs is given (room for them is made at once).
void fontout_begin(int16_t width, int16_t height, int32_t glyphs, const char* registry, const char* encoding);
int16_t fontout_add(const uint8_t* block, int32_t code);  // a block at any bit phase; 0 when memory ran out
// The font's baseline, x offset and block (null: none), before its glyphs;
// a baseline moved from the one read moves the ascent and descent it says
// and every glyph's box with it.
void fontout_font(int16_t descent, int16_t xoff, const uint8_t* details);
// A glyph with its advance and block; a changed advance gets a new SWIDTH.
int16_t fontout_glyph(const uint8_t* block, int32_t code, int16_t advance, const uint8_t* details);
// Codes for a set that has none, from `first` on, in Unicode.
void fontout_number(int32_t first);
// 1 when files of the format the name asks for are known by their glyphs' codes.
int16_t fontout_wantscodes(const char* name);
// 1 when the name's extension names a format the set can go to.
int16_t fontout_format(const char* name);
// 1 when the name (.c, .h) leaves the layout to choose: C_PLAIN, C_GFX, C_LVGL.
int16_t fontout_layouts(const char* name);
enum { C_PLAIN, C_GFX, C_LVGL };
void fontout_layout(int16_t layout);
// 1 when the file name asks for is checked by our own reader where
// desktops use FreeType (a build without FreeType).
int16_t fontout_ownreader(const char* name);
// What writing under name would lose: the count, and loss i.
int16_t fontout_losses(const char* name);
int16_t fontout_glyphsetlosses(void);  // the same for the editor's glyph-set file
FONTLOSS fontout_loss(int16_t i);
// The file's bytes, already read back and compared; 0 when it cannot be made.
// The set goes into it: after it, only fontout_end.
int16_t fontout_make(const char* name, const uint8_t** bytes, uint32_t* size);
void fontout_end(void);

// The code point of glyph i of the set given to fontout_add, through its
// charset; -1 when it has none.
int32_t fontout_unicode(int32_t i);

// One code of a charset in Unicode, and a code point in the charset ("" and
// "ISO10646": the code itself); -1 where the other side has none.
int32_t fontcode_unicode(const char* registry, const char* encoding, int32_t code);
int32_t fontcode_of(const char* registry, const char* encoding, int32_t cp);

// A block's pixels (at any bit phase) as rows of (width + 7) div 8 bytes.
void fontblock_bits(const uint8_t* block, int16_t width, int16_t height, uint8_t* bits);

#ifdef __cplusplus
namespace formats {
struct GlyphSet;
// The set given to fontout_add, for the jamo fit to put its pieces in.
GlyphSet& fontout_set(void);
}  // namespace formats
#endif
