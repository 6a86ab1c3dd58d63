// The signals that would otherwise end unsfx part-way through a run without a word.
#pragma once

// A file that outgrows the process's file-size limit (ulimit -f) then fails its write, which
// the run reports as a full disk, naming the file, instead of the process dying of SIGXFSZ.
void IgnoreFileSizeSignal();

// From now on SIGINT and SIGTERM only note that they came: the run stops at its next written
// piece, as the stub's run stops when its user confirms the abort question.
void CatchInterruptions();
int CaughtInterruption();   // the signal that came, 0 when none has

// Ends the process as `signal` ends a program (a shell shows 128 + its number: 130 for SIGINT,
// 143 for SIGTERM), so that a script or a loop around unsfx stops as well.
[[noreturn]] void EndAsInterrupted(int signal);
