// Asking the user for a line on the terminal without showing what is typed, and whether
// messages go to a terminal.
#pragma once
#include "tools/mksfx/crypto/secret.h"

namespace mksfx {

// Writes `prompt` to the terminal, reads one line with echo off and puts it in `line` as
// UTF-8, without its line end. The terminal is the controlling one (the console on Windows),
// whatever standard input is. Throws Failure when there is no terminal, or when input ends
// before a line does. A line longer than Secret::kCapacity is cut; callers refuse it by its
// length.
void ReadLineWithoutEcho(const char* prompt, Secret& line);

// Whether standard error is a terminal (a console on Windows), where someone watches it.
bool ErrorsGoToTerminal();

}  // namespace mksfx
