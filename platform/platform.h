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

// The texts the core holds: paths, folders, the command line, environment values and every
// text it shows. On Windows NT they are UTF-8, which the platform turns into the UTF-16 of the
// system's wide calls (in the \\?\ form for a long path) and back, so that nothing the system
// gives passes through the ANSI code page, whose "best fit" turns characters into look-alikes
// ("．．＼" into "..\"). On Windows 9x, which has only the ANSI calls, they are in the ANSI
// code page. The image's own texts (its settings, the archive's names) are ANSI, and become
// UTF-8 on NT through SysAnsiToUtf8.
//
// ANSI `text`, terminated, to UTF-8 in `to`, terminated within `size` bytes; false when it does
// not fit. The host's ANSI code page is the one its front end names (Latin-1 unless named).
bool SysAnsiToUtf8(const char* text, char* to, unsigned size);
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
// True where the program can only run on Windows NT, as a build for 64-bit Windows: the ANSI
// route of Windows 9x is then left out of it.
#if defined(_WIN64)
constexpr bool kNtOnly = true;
#else
constexpr bool kNtOnly = false;
#endif
unsigned SysAnsiCodePage();
struct SysVersion { unsigned major; bool win9xFamily; };
SysVersion SysGetVersion();
void SysSetErrorMode();                      // fail critical errors, no open-file error box
// Libraries loaded by name, by this process and by the system's libraries for it, come from
// the system folder alone, never from the folder the self-extractor was downloaded to.
void SysLimitLibrarySearch();
const char* SysCharNext(const char* at);     // one character on, double-byte aware

// Programs and temporary folders: what an installer does after its files are out.
//
// Starts `commandLine` (the image's command) with `folder`, a full path, as its current folder
// and waits for it; with `waitForAll`, also for every process it started, where the system can
// tell (Job Objects, Windows 2000 on). The command's first token (quoted when it holds spaces)
// names the program, with '/' or '\\' alike: a name with a path, or one that starts with '.'
// (after one leading ".\\" is dropped), is taken from `folder` alone; a bare name is looked
// for in `folder`, then in the system folder, the Windows folder and PATH, never in the
// self-extractor's own folder or the current folder. ".exe" is assumed when the name has no extension, and a .bat or .cmd
// file runs through the command interpreter (COMSPEC). The program inherits this process's
// environment (see SysSetEnvironment) and the system's error mode, not this process's. It may
// leave `folder` the current folder. True, with the program's exit code, once it has ended;
// false when it could not be started (not found, not a program), with the system's error
// number for the reason in `exitCode`.
bool SysRunProgram(const char* commandLine, const char* folder, bool waitForAll,
                   unsigned* exitCode);
// Sets a variable of this process's environment, which programs it starts inherit.
void SysSetEnvironment(const char* name, const char* value);
// Creates a new, empty folder of a unique name under the user's temporary folder and puts its
// path (no trailing separator) in `path`. A folder that is already there is never taken, so
// nothing in it can have been planted ahead. False when none could be created.
bool SysCreateTempFolder(char* path, unsigned size);
// Deletes a folder the self-extractor created and everything in it: files still held are tried
// again for a few seconds. A link or junction inside is deleted as a link; what it points to is
// never entered, and nothing outside the folder is touched. True when the folder is gone; false
// when something could not go, and is left with the folder.
bool SysRemoveTree(const char* folder);
// Expands the %NAME% variables of a folder text into `to` (`size` bytes, not overlapping
// `text`), as the system expands them: a variable that is not set stays as it is. False when
// the result does not fit or still holds two '%' (a variable left, or "%%"), so that the caller
// refuses the folder rather than create one named after a variable. One '%' alone is an
// ordinary character.
bool SysExpandFolderText(const char* text, char* to, unsigned size);
