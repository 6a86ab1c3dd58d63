// The system's facts as the host answers them: the core's texts are UTF-8 as on Windows NT,
// its single-byte ANSI code page is 1252, and its temporary folder plays the Windows folder.
#include <string.h>
#include "platform/host/machine.h"
#include "platform/platform.h"

namespace {
const char kWindowsFolder[] = "/tmp";
}

SysVersion SysGetVersion() { return SysVersion{4, false}; }

unsigned SysAnsiCodePage() { return 1252; }

const char* SysCharNext(const char* at) { return *at == 0 ? at : at + 1; }

unsigned SysModulePath(char* to, unsigned size) { return RunningProgramPath(to, size); }

// As GetWindowsDirectoryA: the length, or the size needed when the buffer is too small.
unsigned SysWindowsFolder(char* to, unsigned size) {
  if (sizeof kWindowsFolder > size) return unsigned(sizeof kWindowsFolder);
  memcpy(to, kWindowsFolder, sizeof kWindowsFolder);
  return unsigned(sizeof kWindowsFolder - 1);
}
