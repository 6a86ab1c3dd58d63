// Process, memory, environment and message boxes on Win32.
#include <windows.h>
#include "platform/platform.h"

unsigned SysCurrentFolder(char* to, unsigned size) {
  DWORD length = GetCurrentDirectoryA(size, to);
  return length < size ? length : 0;
}

bool SysSetCurrentFolder(const char* path) { return SetCurrentDirectoryA(path) != 0; }

unsigned SysModulePath(char* to, unsigned size) {
  DWORD length = GetModuleFileNameA(nullptr, to, size);
  return length < size ? length : 0;
}

unsigned SysEnvironment(const char* name, char* to, unsigned size) {
  return GetEnvironmentVariableA(name, to, size);
}

unsigned SysWindowsFolder(char* to, unsigned size) { return GetWindowsDirectoryA(to, size); }

void* SysAlloc(unsigned size) { return GlobalAlloc(GPTR, size); }

void SysFree(void* block) {
  if (block != nullptr) GlobalFree(block);
}

unsigned SysAnsiCodePage() { return GetACP(); }

SysVersion SysGetVersion() {
  DWORD version = GetVersion();
  return SysVersion{version & 0xFF, (version & 0x80000000) != 0};
}

void SysSetErrorMode() { SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

void SysOemToAnsi(char* text, unsigned count) { OemToCharBuffA(text, text, count); }

const char* SysCharNext(const char* at) { return CharNextA(at); }
