// The wide-character file calls, for names the ANSI code page cannot spell and for paths past
// what the ANSI calls take. Only ever called on Windows NT.
#include <windows.h>
#include "platform/platform.h"
#include "platform/win32/extended_path.h"

const unsigned kNarrowPathChars = MAX_PATH - 1;

namespace {

// Room for the longest target path, made absolute against a current folder of up to MAX_PATH,
// and the \\?\UNC prefix. Static, as the write block: a path of this length would not fit the
// stack's budget, and the memory is there from the start without a call.
const unsigned kLongPathUnits = 1024 + MAX_PATH + 8;
WCHAR fullPath[kLongPathUnits];
uint16_t extendedPath[kLongPathUnits];
WCHAR roundTrip[kLongPathUnits];

// The path as the system takes it: as it is when it is short enough, else absolute in the
// \\?\ form; an empty path, which names nothing, when that cannot be formed.
const WCHAR* Reachable(const uint16_t* path) {
  const WCHAR* wide = reinterpret_cast<const WCHAR*>(path);
  unsigned length = 0;
  while (path[length] != 0) ++length;
  if (length <= kNarrowPathChars) return wide;
  length = GetFullPathNameW(wide, kLongPathUnits, fullPath, nullptr);
  if (length == 0 || length >= kLongPathUnits ||
      FormExtendedPath(reinterpret_cast<const uint16_t*>(fullPath), extendedPath, kLongPathUnits) < 0) {
    extendedPath[0] = 0;
  }
  return reinterpret_cast<const WCHAR*>(extendedPath);
}

}  // namespace

// As _lcreat: read and write, others may read, truncated, normal attributes.
FileHandle SysCreateFileWide(const uint16_t* path) {
  HANDLE file = CreateFileW(Reachable(path), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? 0 : FileHandle(file);
}

bool SysPathExistsWide(const uint16_t* path) {
  return GetFileAttributesW(Reachable(path)) != INVALID_FILE_ATTRIBUTES;
}

bool SysCreateFolderWide(const uint16_t* path) { return CreateDirectoryW(Reachable(path), nullptr) != 0; }

int SysAnsiToWide(const char* text, unsigned count, uint16_t* to, unsigned capacity) {
  // No text converts to no units, which the call reports as a failure.
  int units = MultiByteToWideChar(CP_ACP, 0, text, int(count), reinterpret_cast<WCHAR*>(to), int(capacity - 1));
  return units == 0 && count != 0 ? -1 : units;
}

// Converted and converted back: a character without a form of its own comes back as another,
// whether the system put its default character or a look-alike in its place (Windows 9x knows
// no flag that forbids look-alikes).
bool SysWideToAnsi(const uint16_t* text, char* to, unsigned size) {
  const WCHAR* wide = reinterpret_cast<const WCHAR*>(text);
  if (WideCharToMultiByte(CP_ACP, 0, wide, -1, to, int(size), nullptr, nullptr) == 0) return false;
  if (MultiByteToWideChar(CP_ACP, 0, to, -1, roundTrip, kLongPathUnits) == 0) return false;
  unsigned i = 0;
  while (roundTrip[i] == wide[i] && wide[i] != 0) ++i;
  return roundTrip[i] == wide[i];
}
