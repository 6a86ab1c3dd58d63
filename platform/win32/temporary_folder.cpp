// A folder of the self-extractor's own under the user's temporary folder, and its removal.
#include <windows.h>
#include "platform/format.h"
#include "platform/platform.h"

namespace {

const unsigned kNameLength = 11;   // "tnx" and eight hexadecimal digits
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
      char* at = path + length + 1;
      while (*name != 0 && at < path + MAX_PATH - 1) *at++ = *name++;
      if (*name != 0) continue;   // the path would be too long: left
      *at = 0;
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
        RemoveFolder(path, unsigned(at - path));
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
    FormatText(path + length, size - length, "tnx%08lx", number);
    if (CreateDirectoryA(path, nullptr)) return true;
  }
  return false;
}

void SysRemoveTree(char* folder) {
  unsigned length = 0;
  while (folder[length] != 0) ++length;
  for (unsigned attempt = 1; !RemoveFolder(folder, length); ++attempt) {
    if (GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES || attempt == kRemoveAttempts) return;
    Sleep(kRemoveRetryMs);
  }
}
