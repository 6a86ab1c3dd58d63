// What a test scripts in place of the host's machine (platform/host/machine.h), and what it can
// read back: drives with volume labels, a disk that fills up, the system's version and code
// page, the program's own path, programs that start or not, and memory. Only the unit tests
// and fuzzers link this machine; unsfx links the real one. The user interface a test scripts
// is in tests/script/script_interface.h.
//
// Paths: '\' and '/' are both separators. A path that starts with a drive letter and a colon
// ("A:\SETUP.EXE") is taken to the folder mapped to that drive; an unmapped drive has no root.
#pragma once
#include <string>
#include <vector>

// Drives, as the host's drive letters (platform/host/drive_letters.h). `type` is what
// SysDriveType answers (2 removable, 3 fixed). A null label makes the volume label unreadable,
// as with an empty drive.
void HostMapDrive(char letter, const std::string& folder, unsigned type = 3);
void HostSetVolumeLabel(char letter, const char* label);   // of a mapped drive

// Output writes may put down `bytes` more in all; after that they come up short. -1: no limit.
void HostLimitWrites(long bytes);

void HostSetVersion(unsigned major, bool win9xFamily);
// What SysModulePath reports, so that a test can start a self-extractor through SfxMain; null
// puts back the running program.
void HostSetModulePath(const char* path);
// The ANSI code page (1252 at first); 932 makes SysCharNext step over double-byte characters.
void HostSetCodePage(unsigned codePage);
// What SysWindowsFolder reports; null puts back the default.
void HostSetWindowsFolder(const char* folder);

// Programs: what SysRunProgram answers (at first: the program could not be started, reason 2), with
// `exitCode` as the program's code or the reason it did not start, and the runs asked for
// since the last call, in order.
struct HostProgramRun {
  std::string commandLine;
  std::string folder;
  bool waitForAll;
};
void HostScriptProgram(bool starts, unsigned exitCode);
std::vector<HostProgramRun> HostTakeProgramRuns();

// Memory: the blocks SysAlloc has handed out and SysFree has taken back since the process
// began; a test compares the counts before and after what it runs.
struct HostMemory {
  long allocations;
  long frees;
};
HostMemory HostMemoryCounts();
// The `allocation`-th SysAlloc from now fails (once), as when memory runs out; 0: none fails.
void HostFailAllocation(long allocation);

// The machine back to the start: no drives, no limits, no failing allocation, the default
// version, no program starts and none asked for. The memory counts run on.
void HostResetMachine();
