// Key scripts for the headless player.
//
//   key NAME          a tap: make, then break; NAME may be a chord such as
//                     Alt+n, Shift+Space, Ctrl+Left (modifiers held around it)
//   press NAME        make only        release NAME   break only
//   repeat NAME N     N make codes as a held key repeats, then one break
//   type TEXT         the taps that type the rest of the line (US layout)
//   wait MS           let MS milliseconds of machine time pass, at most
//                     max_wait_ms (each frame of it is a pass of the program)
//   move X Y          the mouse to screen pixel (X, Y)
//   click [right]     a tap of the left (or right) button where the mouse is
//   press button [right], release button [right]   the button down, up
//   wheel N           N notches of the wheel, toward the user when positive
//   shot FILE.png     the screen now as a 640 x 400 PNG
//   dump FILE         the 32768 bytes of display page 0
//
// A line whose first word starts with # is a comment, and so is the rest of
// a line after its arguments (type takes the whole rest, # and all; `key #`
// is the # key). Names of special keys are case-insensitive; a letter names
// its key in either case; a shifted character (! ? :) is tapped with Shift
// held. Files are relative to the current directory. A UTF-8 byte-order
// mark at the start is skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace front {

struct MouseEvent {
    enum class Kind { move, button, wheel } kind;
    int a, b;  // move: x, y; button: 0 left or 1 right, 1 down or 0 up; wheel: notches
};

struct Step {
    enum class Kind { send, mouse, wait, shot, dump };
    Kind kind;
    int line;                    // 1-based, for messages
    std::vector<uint8_t> bytes;  // send: handed over one at a time
    std::vector<MouseEvent> mouse;  // mouse: the same
    double ms = 0;               // wait
    std::string path;            // shot, dump
};

constexpr double max_wait_ms = 3600000;  // an hour

struct ScriptError {
    int line = 0;
    std::string message;
};

// False with *err set at the first bad line.
bool parse_script(std::string_view text, std::vector<Step>* steps, ScriptError* err);

}  // namespace front
