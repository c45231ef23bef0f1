// Dialogs: the time one takes, messages, prompts and what an answer names.
#pragma once

#include <cstdint>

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
void dialogreset(void);
// A message window over the dialog area that waits for one key, and gives it.
int16_t notice(const char* text);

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
// A glyph number as Alt+G reads it: past the set, however many digits,
// means the last glyph. 0 for anything but digits.
int16_t glyphnumber(const char* text);

// The editor's own texts.
extern const char* const msg_nofile;
extern const char* const msg_badfile;
extern const char* const msg_nosave;
extern const char* const msg_noread;
extern const char* const msg_nomem;
extern const char* const msg_noformat;
extern const char* const msg_useexport;
extern const char* const msg_nomoreundo;
