// The headless key-script player: runs a program on the stand-in with a
// virtual clock and feeds it a script's bytes, each only once the program
// has taken the previous one, so a script gives the same screens every run.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "machine.h"
#include "script.h"

namespace front {

struct PlayOptions {
    pc::Config config;      // the clock is always the virtual one
    double timeout_s = 10;  // machine time
    pc::Phosphor phosphor = pc::Phosphor::white;
};

// Exit code of a run that was stopped because it did not end in time.
constexpr int exit_timeout = 124;

// Runs program with the script and returns its exit code, or exit_timeout
// when it is still running timeout_s seconds of machine time after the
// script's last line (or when a line waits that long to be taken). Messages
// go to err.
int play(const std::vector<Step>& steps, int (*program)(void), const PlayOptions& opt, std::ostream& err);
// The same from script text; a bad script gives 2 and a message with its
// line number, prefixed by `source` ("script.txt:3: ...").
int play_text(std::string_view script, std::string_view source, int (*program)(void), const PlayOptions& opt,
              std::ostream& err);

// The same from a script file, which must be a regular file: anything else
// (a folder, a FIFO, a device) gives 2 and one line, without waiting.
int play_file(const std::string& path, int (*program)(void), const PlayOptions& opt, std::ostream& err);

// Milliseconds of host time since the player last saw a poll point while a
// program runs, and 0 when none runs (before, during set-up, after); a
// watchdog uses it to stop a program that spins without polling.
double player_wall_ms_since_poll();
// From any thread: the running program is stopped at its next poll point as
// when it ran out of time (its exit handlers run, play gives exit_timeout).
void player_stop();

}  // namespace front
