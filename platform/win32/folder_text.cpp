// Environment variables in a folder text (%TEMP%\Product), expanded by the stub.
#include <windows.h>
#include "platform/platform.h"

// The system leaves the name of a variable that is not set as it is, "%NAME%", so two '%'
// still in the result mean that a variable was missing. One alone is an ordinary character.
bool SysExpandFolderText(const char* text, char* to, unsigned size) {
  DWORD needed = ExpandEnvironmentStringsA(text, to, size);
  if (needed == 0 || needed > size) return false;
  unsigned percents = 0;
  for (const char* c = to; *c != 0; ++c) percents += *c == '%';
  return percents < 2;
}
