// Alt+P: a line of text in the set's glyphs.
#pragma once

#include <cstdint>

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
void previewreset(void);
extern const char* const msg_nopreview;
