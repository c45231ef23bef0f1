// The file list under the prompts of Alt+L, Alt+S and Alt+W.
#pragma once

#include <cstdint>

// A file's DOS name from a dialog: a folder and the name in it.
enum { FILE_NAME = 256 };
// The prompt window with the folder's list under it ): name
// gets the file chosen or typed, its folder before it; 0 when Esc ended it.
int16_t askfile(const char* prompt, char* name);
