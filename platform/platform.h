// The narrow operating-system layer under the portable core. Two implementations:
// platform/win32 (the product) and platform/host (POSIX, for tests and the Linux tools).
// It speaks the system's own terms; everything above it is the same on both.
#pragma once
#include <stdint.h>

typedef intptr_t FileHandle;           // 0: no file
const long kIoError = -1;              // what a failed read, write or seek returns

enum SeekOrigin { kSeekSet = 0, kSeekCur = 1, kSeekEnd = 2 };

// Files. Open/create return 0 on failure.
FileHandle SysOpenRead(const char* path, bool denyWriters);
FileHandle SysCreateFile(const char* path);                 // normal attributes, truncates
long SysRead(FileHandle file, void* to, unsigned count);    // count read, or kIoError
// Writes to `file`, at most 2048 bytes a call; the count written, or kIoError. A write may be
// held back until SysCommitFile or SysClose, which report or drop a failure to put it down.
long SysWrite(FileHandle file, const void* from, unsigned count);
// The new position, or kIoError, of a file open for reading. `offset` is never negative;
// positions up to 4 GB come back as the unsigned 32-bit value of the long.
long SysSeek(FileHandle file, long offset, SeekOrigin origin);
// Puts down whatever the platform still holds of a file's writes; false when the disk did not
// take it all. A write may come back successful before the disk has taken it, so a file's
// last write is followed by this, while its entry can still be reported.
bool SysCommitFile(FileHandle file);
void SysClose(FileHandle file);
// Sets creation, access and write time from a DOS date and time taken as local time. A file
// that was written to is committed before: a write put down later would stamp it anew.
void SysSetFileDosTime(FileHandle file, uint16_t dosDate, uint16_t dosTime);

// The wide-character (UTF-16) forms of the calls an entry's path takes, for a name the ANSI code
// page cannot spell and for a path longer than kNarrowPathChars. The Windows 9x kernel has these
// only as stubs that fail, so the core calls them on Windows NT alone. A path too long for the
// ANSI calls is made absolute and given to the system in its \\?\ form here.
extern const unsigned kNarrowPathChars;     // the longest path the ANSI calls take
FileHandle SysCreateFileWide(const uint16_t* path);
bool SysPathExistsWide(const uint16_t* path);
bool SysCreateFolderWide(const uint16_t* path);
// `count` bytes of ANSI text to UTF-16, terminated within `capacity` units: the units before the
// terminator, or -1 when it does not fit.
int SysAnsiToWide(const char* text, unsigned count, uint16_t* to, unsigned capacity);
// UTF-16 to ANSI, terminated within `size` bytes. False when a character has no form of its own
// in the system's ANSI code page (a substitute or a look-alike would name another file), or when
// the text does not fit.
bool SysWideToAnsi(const uint16_t* text, char* to, unsigned size);

// Folders, drives, paths.
bool SysPathExists(const char* path);       // a file or folder of that name; wildcards match none
bool SysIsFolder(const char* path);
bool SysCreateFolder(const char* path);     // true on success
unsigned SysDriveType(const char* root);    // 0 undetermined, 1 no root directory, >1 usable
bool SysVolumeLabel(const char* root, char* label, unsigned size);
unsigned SysCurrentFolder(char* to, unsigned size);  // length, 0 on failure
bool SysSetCurrentFolder(const char* path);
unsigned SysModulePath(char* to, unsigned size);     // length, 0 on failure
// The long name of the last component of `path` as its folder lists it; false when not found.
bool SysLongName(const char* path, char* name, unsigned size);
unsigned SysEnvironment(const char* name, char* to, unsigned size);  // as GetEnvironmentVariableA
unsigned SysWindowsFolder(char* to, unsigned size);

// Memory: zero-filled blocks.
void* SysAlloc(unsigned size);
void SysFree(void* block);

// System facts.
unsigned SysAnsiCodePage();
struct SysVersion { unsigned major; bool win9xFamily; };
SysVersion SysGetVersion();
void SysSetErrorMode();                      // fail critical errors, no open-file error box
void SysOemToAnsi(char* text, unsigned count);
const char* SysCharNext(const char* at);     // one character on, double-byte aware
