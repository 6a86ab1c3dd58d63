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
long SysWrite(FileHandle file, const void* from, unsigned count);
// The new position, or kIoError. `offset` is never negative; positions up to 4 GB come back as
// the unsigned 32-bit value of the long.
long SysSeek(FileHandle file, long offset, SeekOrigin origin);
// Puts down whatever the platform still holds of a file's writes; false when the disk did not
// take it all. A write may come back successful before the disk has taken it, so a file's
// last write is followed by this, while its entry can still be reported.
bool SysCommitFile(FileHandle file);
void SysClose(FileHandle file);
// Sets creation, access and write time from a DOS date and time taken as local time.
void SysSetFileDosTime(FileHandle file, uint16_t dosDate, uint16_t dosTime);

// Folders, drives, paths.
bool SysPathExists(const char* path);       // a file-system search finds it (file or folder)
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

// Message boxes. `owner` is a window handle or null; style and answer use the Win32 values.
int SysMessageBox(void* owner, const char* text, const char* caption, unsigned style);

// Win32 message-box values for code that does not include <windows.h> (which defines them).
#ifndef MB_OK
enum : unsigned {
  MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
  MB_ICONHAND = 0x10, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
  MB_DEFBUTTON2 = 0x100, MB_TASKMODAL = 0x2000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };
#endif
