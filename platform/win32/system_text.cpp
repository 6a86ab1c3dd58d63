// The core's texts to and from the system's UTF-16, on Windows NT.
#include "platform/win32/system_text.h"
#include "platform/platform.h"
#include "platform/win32/extended_path.h"

namespace {

// Static, as the write block: paths of this length would not fit the stack's budget, and the
// memory is there from the start without a call.
WCHAR plainPath[kLongestWidePath];
WCHAR fullPath[kLongestWidePath];
uint16_t extendedPath[kLongestWidePath];

}  // namespace

WCHAR* ToWide(const char* text, WCHAR* to, unsigned units) {
  if (MultiByteToWideChar(OnWindowsNt() ? CP_UTF8 : CP_ACP, 0, text, -1, to, int(units)) == 0) to[0] = 0;
  return to;
}

const WCHAR* ExtendedPath(const char* path) {
  ToWide(path, plainPath, kLongestWidePath);
  DWORD length = GetFullPathNameW(plainPath, kLongestWidePath, fullPath, nullptr);
  if (length == 0 || length >= kLongestWidePath ||
      FormExtendedPath(reinterpret_cast<const uint16_t*>(fullPath), extendedPath, kLongestWidePath) < 0) {
    extendedPath[0] = 0;
  }
  return reinterpret_cast<const WCHAR*>(extendedPath);
}

const WCHAR* WidePath(const char* path) {
  ToWide(path, plainPath, kLongestWidePath);
  return lstrlenW(plainPath) < MAX_PATH ? plainPath : ExtendedPath(path);
}

unsigned TakeWideResult(DWORD units, const WCHAR* wide, unsigned capacity, char* to, unsigned size) {
  int bytes = 0;
  if (units != 0 && units < capacity) {
    bytes = WideCharToMultiByte(CP_UTF8, 0, wide, int(units), to, int(size) - 1, nullptr, nullptr);
  }
  to[bytes] = 0;
  return unsigned(bytes);
}

// An ANSI text from the image (an archive's name, a settings text) as the core holds it on NT.
// ANSI to UTF-16 is exact: it is the other way that finds look-alikes.
bool SysAnsiToUtf8(const char* text, char* to, unsigned size) {
  return MultiByteToWideChar(CP_ACP, 0, text, -1, plainPath, kLongestWidePath) != 0 &&
         WideCharToMultiByte(CP_UTF8, 0, plainPath, -1, to, int(size), nullptr, nullptr) != 0;
}

// Converted and converted back: a character without a form of its own comes back as another,
// whether the system put its default character or a look-alike in its place (Windows 9x knows
// no flag that forbids look-alikes).
bool SysWideToAnsi(const uint16_t* text, char* to, unsigned size) {
  const WCHAR* wide = reinterpret_cast<const WCHAR*>(text);
  if (WideCharToMultiByte(CP_ACP, 0, wide, -1, to, int(size), nullptr, nullptr) == 0) return false;
  if (MultiByteToWideChar(CP_ACP, 0, to, -1, fullPath, kLongestWidePath) == 0) return false;
  unsigned i = 0;
  while (fullPath[i] == wide[i] && wide[i] != 0) ++i;
  return fullPath[i] == wide[i];
}
