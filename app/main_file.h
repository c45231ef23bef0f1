// Files: the glyph-set file, other programs' fonts, Alt+W's export.
#pragma once

#include <cstdint>

enum { LOAD_MISSING = 0, LOAD_OK = 1, LOAD_BAD, LOAD_NOMEM, LOAD_CANCEL, LOAD_UNREADABLE, LOAD_SIZE };
void save(void);
int16_t load(void);
int16_t saveset(const char* name);   // 1 when the file was written whole
int16_t loadset(const char* name);   // one of the LOAD_ codes; LOAD_SIZE: an outline font, loadpixels unset
extern int16_t loadpixels;           // the pixel size an outline font is drawn at; 0: ask
void exportset(void);                // Alt+W: the set in the format its name's extension asks for
const char* losstext(int16_t kind);  // a FONTLOSS_ kind's message, a printf format of its count
extern int32_t loadleft;             // glyphs the last load left out past 32767
void nocodes(void);                  // a new set: no charset
int32_t codedglyphs(void);           // the glyphs that carry a code
extern int32_t lastfirst;            // the first code the last export of a set without codes took
