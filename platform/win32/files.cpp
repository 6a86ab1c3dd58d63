// Files, folders and drives through the handle-based file calls of the Win32 kernel.
#include <windows.h>
#include "platform/platform.h"

FileHandle SysOpenRead(const char* path, bool denyWriters) {
  HFILE file = _lopen(path, OF_READ | (denyWriters ? OF_SHARE_DENY_WRITE : OF_SHARE_DENY_NONE));
  return file == HFILE_ERROR ? 0 : FileHandle(file);
}

FileHandle SysCreateFile(const char* path) {
  HFILE file = _lcreat(path, 0);
  return file == HFILE_ERROR ? 0 : FileHandle(file);
}

long SysRead(FileHandle file, void* to, unsigned count) {
  return long(int(_lread(HFILE(file), to, count)));
}

long SysWrite(FileHandle file, const void* from, unsigned count) {
  return long(int(_lwrite(HFILE(file), static_cast<LPCCH>(from), count)));
}

// _llseek takes a signed 32-bit offset, so it cannot reach the second 2 GB of a file that a ZIP
// archive may fill. Offsets are never negative (the core only moves forward or to a position),
// so with a high word of 0 they count as unsigned; the position comes back in 32 bits, which
// the callers read as unsigned. The same origin values serve both calls.
long SysSeek(FileHandle file, long offset, SeekOrigin origin) {
  LONG high = 0;
  DWORD landed = SetFilePointer(HANDLE(file), offset, &high, origin);
  return landed == INVALID_SET_FILE_POINTER ? kIoError : long(landed);
}

// _lwrite hands every write to the system at once: nothing is held back.
bool SysCommitFile(FileHandle) { return true; }

void SysClose(FileHandle file) { _lclose(HFILE(file)); }

void SysSetFileDosTime(FileHandle file, uint16_t dosDate, uint16_t dosTime) {
  FILETIME local, universal;
  if (!DosDateTimeToFileTime(dosDate, dosTime, &local)) return;   // no time to set
  LocalFileTimeToFileTime(&local, &universal);
  SetFileTime(HANDLE(file), &universal, &universal, &universal);
}

bool SysPathExists(const char* path) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

bool SysIsFolder(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool SysCreateFolder(const char* path) { return CreateDirectoryA(path, nullptr) != 0; }

unsigned SysDriveType(const char* root) { return GetDriveTypeA(root); }

bool SysVolumeLabel(const char* root, char* label, unsigned size) {
  return GetVolumeInformationA(root, label, size, nullptr, nullptr, nullptr, nullptr, 0) != 0;
}

bool SysLongName(const char* path, char* name, unsigned size) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  unsigned length = 0;
  while (found.cFileName[length] != 0) ++length;
  if (length >= size) return false;
  for (unsigned i = 0; i <= length; ++i) name[i] = found.cFileName[i];
  return true;
}
