// Process, memory, environment and message boxes on Win32.
#include <windows.h>
#include "platform/platform.h"
#include "platform/win32/system_text.h"

namespace {

// What the wide calls below write, on its way to UTF-8: a folder, the module's path or a
// variable's value, whose longest is an environment variable's.
WCHAR wideResult[32768];
const unsigned kWideResultUnits = sizeof wideResult / sizeof wideResult[0];

unsigned Utf8Result(DWORD units, char* to, unsigned size) {
  return TakeWideResult(units, wideResult, kWideResultUnits, to, size);
}

// A call that takes the room first (GetCurrentDirectory) or the buffer first (the others).
unsigned AnsiResult(DWORD length, unsigned size) { return length < size ? length : 0; }

}  // namespace

unsigned SysCurrentFolder(char* to, unsigned size) {
  if (OnWindowsNt()) return Utf8Result(GetCurrentDirectoryW(MAX_PATH, wideResult), to, size);
  return AnsiResult(GetCurrentDirectoryA(size, to), size);
}

bool SysSetCurrentFolder(const char* path) {
  return (OnWindowsNt() ? SetCurrentDirectoryW(WidePath(path)) : SetCurrentDirectoryA(path)) != 0;
}

unsigned SysModulePath(char* to, unsigned size) {
  if (OnWindowsNt()) return Utf8Result(GetModuleFileNameW(nullptr, wideResult, kWideResultUnits), to, size);
  return AnsiResult(GetModuleFileNameA(nullptr, to, size), size);
}

// The names asked for are ASCII.
unsigned SysEnvironment(const char* name, char* to, unsigned size) {
  if (OnWindowsNt()) {
    WCHAR wideName[16];
    return Utf8Result(GetEnvironmentVariableW(ToWide(name, wideName, 16), wideResult, kWideResultUnits),
                      to, size);
  }
  return GetEnvironmentVariableA(name, to, size);
}

// The Windows folder, or with `system` the system folder.
static unsigned SystemFolder(bool system, char* to, unsigned size) {
  if (OnWindowsNt()) {
    return Utf8Result((system ? GetSystemDirectoryW : GetWindowsDirectoryW)(wideResult, MAX_PATH), to, size);
  }
  return (system ? GetSystemDirectoryA : GetWindowsDirectoryA)(to, size);
}

unsigned SysWindowsFolder(char* to, unsigned size) { return SystemFolder(false, to, size); }

unsigned SystemFolderText(char* to, unsigned size) { return SystemFolder(true, to, size); }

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


const char* SysCharNext(const char* at) { return CharNextA(at); }

typedef BOOL(WINAPI* DefaultDirectoriesFunction)(DWORD directories);
typedef BOOL(WINAPI* DllDirectoryFunction)(LPCSTR folder);

// SetDefaultDllDirectories (Windows 8, and 7 and Vista with an update) keeps even the
// program's own folder out of the search; SetDllDirectory("") (XP SP1 on) only the current
// folder. The one library the stub loads by name, shell32, is among the system's KnownDLLs,
// which are always taken from the system folder.
void SysLimitLibrarySearch() {
  HMODULE kernel = GetModuleHandleA("kernel32");
  auto setDefault = DefaultDirectoriesFunction(reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  if (setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
  auto setDirectory = DllDirectoryFunction(reinterpret_cast<void*>(GetProcAddress(kernel, "SetDllDirectoryA")));
  if (setDirectory != nullptr) setDirectory("");
}
