// The machine under the host's POSIX calls. Besides what platform.h declares of memory
// (SysAlloc, SysFree), the system's facts (SysGetVersion, SysAnsiCodePage, SysCharNext,
// SysModulePath, SysWindowsFolder) and programs (SysRunProgram), the machine puts down the
// files' writes, below. Each program links one machine: unsfx the real one (machine/), the unit
// tests and fuzzers the one their script plays (tests/host_machine/). The other calls of this
// folder are the same for both, and the machines may stand on the two helpers after it.
#pragma once

// Puts down `count` bytes at the descriptor's position, as far as the disk takes them: the
// count put down, or kIoError when nothing of a count above 0 could be.
long WriteThrough(int descriptor, const unsigned char* from, unsigned count);

// The bytes of `from` that the system takes at the descriptor, up to its first refusal.
unsigned WriteWhileTaken(int descriptor, const unsigned char* from, unsigned count);
// The running program's own file: its length, or 0 when it is unknown or does not fit.
unsigned RunningProgramPath(char* to, unsigned size);
