// The system's facts as a test sets them: the version, the ANSI code page, the program's own
// path and the Windows folder.
#include <string.h>
#include <string>
#include "platform/host/machine.h"
#include "platform/platform.h"
#include "tests/host_machine/host_script.h"

namespace {

const char kDefaultWindowsFolder[] = "/tmp";

SysVersion version = {4, false};
unsigned codePage = 1252;
std::string modulePath;   // empty: the running program
std::string windowsFolder = kDefaultWindowsFolder;

// Lead bytes of the double-byte code page 932, the one the tests use.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace

void HostSetVersion(unsigned major, bool win9xFamily) { version = SysVersion{major, win9xFamily}; }
void HostSetCodePage(unsigned page) { codePage = page; }
void HostSetModulePath(const char* path) { modulePath = path != nullptr ? path : ""; }
void HostSetWindowsFolder(const char* folder) {
  windowsFolder = folder != nullptr ? folder : kDefaultWindowsFolder;
}

SysVersion SysGetVersion() { return version; }
unsigned SysAnsiCodePage() { return codePage; }

const char* SysCharNext(const char* at) {
  if (*at == 0) return at;
  if (codePage == 932 && IsLeadByte(static_cast<unsigned char>(*at)) && at[1] != 0) return at + 2;
  return at + 1;
}

// The Win32 way: the length when it fits, else 0.
unsigned SysModulePath(char* to, unsigned size) {
  if (modulePath.empty()) return RunningProgramPath(to, size);
  if (modulePath.size() >= size) return 0;
  memcpy(to, modulePath.c_str(), modulePath.size() + 1);
  return unsigned(modulePath.size());
}

// As GetWindowsDirectoryA: the length, or the size needed when the buffer is too small.
unsigned SysWindowsFolder(char* to, unsigned size) {
  if (windowsFolder.size() + 1 > size) return unsigned(windowsFolder.size() + 1);
  memcpy(to, windowsFolder.c_str(), windowsFolder.size() + 1);
  return unsigned(windowsFolder.size());
}
