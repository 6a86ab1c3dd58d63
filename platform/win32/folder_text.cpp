// Environment variables in a folder text (%TEMP%\Product), expanded by the stub.
#include <windows.h>
#include "platform/platform.h"
#include "platform/win32/system_text.h"

namespace {
// The text and its expansion in UTF-16 on Windows NT: a folder text of up to 260 characters
// and a result that may hold the longest variable.
WCHAR wideText[kLongestWidePath];
WCHAR wideExpanded[32768];
}

// The system leaves the name of a variable that is not set as it is, "%NAME%", so two '%'
// still in the result mean that a variable was missing. One alone is an ordinary character.
bool SysExpandFolderText(const char* text, char* to, unsigned size) {
  DWORD needed;
  if (OnWindowsNt()) {
    needed = ExpandEnvironmentStringsW(ToWide(text, wideText, kLongestWidePath), wideExpanded, 32768);
    if (needed == 0 || needed > 32768 ||
        WideCharToMultiByte(CP_UTF8, 0, wideExpanded, -1, to, int(size), nullptr, nullptr) == 0) {
      return false;
    }
  } else {
    needed = ExpandEnvironmentStringsA(text, to, size);
    if (needed == 0 || needed > size) return false;
  }
  unsigned percents = 0;
  for (const char* c = to; *c != 0; ++c) percents += *c == '%';
  return percents < 2;
}
