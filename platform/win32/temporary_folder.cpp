// A folder of the self-extractor's own under the user's temporary folder, and its removal.
//
// On Windows NT both work on UTF-16 names alone: a name listed back through the ANSI calls
// may come back as another ("．．＼victim" as "..\victim"), and removing that would delete
// what lies outside the folder.
#include <windows.h>
#include <sddl.h>
#include "platform/format.h"
#include "platform/platform.h"
#include "platform/win32/system_text.h"

namespace {

const unsigned kNameLength = 11;   // "tnx" and eight hexadecimal digits
const unsigned kCreateAttempts = 64;
// Files that the program or its children still hold are tried again for about five seconds.
const unsigned kRemoveAttempts = 20;
const DWORD kRemoveRetryMs = 250;

typedef BOOL(WINAPI* TextToDescriptorFunction)(LPCSTR text, DWORD revision, PSECURITY_DESCRIPTOR* descriptor,
                                               PULONG size);

// The folder's path in UTF-16, absolute and in the \\?\ form so that no name inside is too long
// to reach; the walk appends the names below it as it goes.
WCHAR treePath[kLongestWidePath];
WCHAR tempPath[MAX_PATH + kNameLength + 1];
char folderName[kNameLength + 1];
bool IsDotOrDotDot(const WCHAR* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Full control for the folder's owner (this user), SYSTEM and the Administrators, nothing
// inherited from the temporary folder, where other users may create files (C:\Windows\Temp,
// for a program run as SYSTEM). Null where the system has no such descriptor (before Windows
// 2000, and XP, which knows no owner-rights entry), which leaves the system's default.
PSECURITY_DESCRIPTOR PrivateDescriptor() {
  auto textToDescriptor = TextToDescriptorFunction(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("advapi32"), "ConvertStringSecurityDescriptorToSecurityDescriptorA")));
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (textToDescriptor != nullptr) {
    textToDescriptor("D:P(A;OICI;FA;;;OW)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", SDDL_REVISION_1, &descriptor, nullptr);
  }
  return descriptor;
}

bool CreateTempFolderWide(char* path, unsigned size) {
  DWORD length = GetTempPathW(MAX_PATH, tempPath);
  if (length == 0 || length >= MAX_PATH) return false;
  SECURITY_ATTRIBUTES security = {sizeof security, PrivateDescriptor(), FALSE};
  DWORD number = GetTickCount();
  bool created = false;
  for (unsigned attempt = 0; attempt < kCreateAttempts && !created; ++attempt, ++number) {
    FormatText(folderName, sizeof folderName, "tnx%08lx", number);
    ToWide(folderName, tempPath + length, kNameLength + 1);
    created = CreateDirectoryW(tempPath, &security) != 0;
  }
  LocalFree(security.lpSecurityDescriptor);
  if (!created) return false;
  if (TakeWideResult(length + kNameLength, tempPath, MAX_PATH + kNameLength + 1, path, size) != 0) return true;
  RemoveDirectoryW(tempPath);
  return false;
}

// Deletes the folder at treePath (`length` units) and what it holds; true when it is gone.
// The folder is held open, without sharing the right to delete, while its items go: it can
// then be neither renamed nor replaced by a junction, so every path below it stays inside.
// It is opened as itself, not as what a reparse point names; one found to be a link is
// removed as a link and never entered. Read-only files are made writable first, as
// DeleteFile would refuse them.
bool RemoveFolderWide(unsigned length) {
  HANDLE folder = CreateFileW(treePath, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  // Held, the folder is the item its path names.
  if (!(GetFileAttributesW(treePath) & FILE_ATTRIBUTE_REPARSE_POINT) && length + 2 < kLongestWidePath) {
    treePath[length] = '\\';
    treePath[length + 1] = '*';
    treePath[length + 2] = 0;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(treePath, &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const WCHAR* name = found.cFileName;
        WCHAR* at = treePath + length + 1;
        while (*name != 0 && at < treePath + kLongestWidePath - 1) *at++ = *name++;
        if (*name != 0 || IsDotOrDotDot(found.cFileName)) continue;   // too long: left
        *at = 0;
        DWORD attributes = found.dwFileAttributes;
        bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (!link && (attributes & FILE_ATTRIBUTE_READONLY)) SetFileAttributesW(treePath, FILE_ATTRIBUTE_NORMAL);
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
          DeleteFileW(treePath);
        } else if (link) {
          RemoveDirectoryW(treePath);
        } else {
          RemoveFolderWide(unsigned(at - treePath));
        }
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
  }
  CloseHandle(folder);
  treePath[length] = 0;
  return RemoveDirectoryW(treePath) != 0;
}

bool RemoveTreeWide(const char* folder) {
  unsigned length = 0;
  for (const WCHAR* from = ExtendedPath(folder); from[length] != 0; ++length) treePath[length] = from[length];
  treePath[length] = 0;
  return length != 0 && RemoveFolderWide(length);
}

// Windows 9x: the same walk through the ANSI calls, the system's own, which know no links, in
// a path buffer of its own.
char ansiPath[MAX_PATH];

bool RemoveFolderAnsi(char* path, unsigned length) {
  if (length + 2 >= MAX_PATH) return false;
  path[length] = '\\';
  path[length + 1] = '*';
  path[length + 2] = 0;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path, &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const char* name = found.cFileName;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      char* at = path + length + 1;
      while (*name != 0 && at < path + MAX_PATH - 1) *at++ = *name++;
      if (*name != 0) continue;   // the path would be too long: left
      *at = 0;
      DWORD attributes = found.dwFileAttributes;
      if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
      if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveFolderAnsi(path, unsigned(at - path));
      } else {
        DeleteFileA(path);
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  path[length] = 0;
  return RemoveDirectoryA(path) != 0;
}

}  // namespace

// The name is "tnx" and eight hexadecimal digits from the tick count; an existing folder of
// that name, whoever made it, moves on to the next number.
bool SysCreateTempFolder(char* path, unsigned size) {
  if (OnWindowsNt()) return CreateTempFolderWide(path, size);
  DWORD length = GetTempPathA(size, path);
  if (length == 0 || length + kNameLength >= size) return false;
  DWORD number = GetTickCount();
  for (unsigned attempt = 0; attempt < kCreateAttempts; ++attempt, ++number) {
    FormatText(path + length, size - length, "tnx%08lx", number);
    if (CreateDirectoryA(path, nullptr)) return true;
  }
  return false;
}

bool SysRemoveTree(const char* folder) {
  unsigned length = 0;
  while (folder[length] != 0 && length < MAX_PATH - 1) ansiPath[length] = folder[length], ++length;
  ansiPath[length] = 0;
  for (unsigned attempt = 1;; ++attempt) {
    if (OnWindowsNt() ? RemoveTreeWide(folder) : RemoveFolderAnsi(ansiPath, length)) return true;
    if (!SysPathExists(folder)) return true;
    if (attempt == kRemoveAttempts) return false;
    Sleep(kRemoveRetryMs);
  }
}
