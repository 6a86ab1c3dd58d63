// A folder of the self-extractor's own under the user's temporary folder, and its removal.
#include <windows.h>
#include "platform/platform.h"

namespace {

const char kPrefix[] = "tnx";
const unsigned kNameLength = sizeof kPrefix - 1 + 8;   // and eight hexadecimal digits
const unsigned kCreateAttempts = 64;
// Files that the program or its children still hold are tried again for about five seconds.
const unsigned kRemoveAttempts = 20;
const DWORD kRemoveRetryMs = 250;

// Deletes what the folder `path` (`length` characters, in a MAX_PATH buffer) holds, then the
// folder; true when it is gone. A link or junction is a reparse point: it is deleted itself
// and never entered, so that nothing outside the folder is touched. Read-only files are made
// writable first, as DeleteFile would refuse them.
bool RemoveFolder(char* path, unsigned length) {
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
      unsigned itemLength = length + 1 + unsigned(lstrlenA(name));
      if (itemLength >= MAX_PATH) continue;
      lstrcpyA(path + length + 1, name);
      DWORD attributes = found.dwFileAttributes;
      bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      if (!link && (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
      }
      if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileA(path);
      } else if (link) {
        RemoveDirectoryA(path);
      } else {
        RemoveFolder(path, itemLength);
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
  DWORD length = GetTempPathA(size, path);
  if (length == 0 || length + kNameLength >= size) return false;
  DWORD number = GetTickCount();
  for (unsigned attempt = 0; attempt < kCreateAttempts; ++attempt, ++number) {
    char* at = path + length;
    for (const char* c = kPrefix; *c != 0; ++c) *at++ = *c;
    for (int shift = 28; shift >= 0; shift -= 4) {
      unsigned digit = (number >> shift) & 15;
      *at++ = char(digit < 10 ? '0' + digit : 'a' - 10 + digit);
    }
    *at = 0;
    if (CreateDirectoryA(path, nullptr)) return true;
  }
  return false;
}

void SysRemoveTree(const char* path) {
  char folder[MAX_PATH];
  unsigned length = unsigned(lstrlenA(path));
  if (length == 0 || length >= MAX_PATH) return;
  for (unsigned attempt = 1;; ++attempt) {
    lstrcpyA(folder, path);
    if (RemoveFolder(folder, length) || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES ||
        attempt == kRemoveAttempts) {
      return;
    }
    Sleep(kRemoveRetryMs);
  }
}
