// The process entry of the stub: no C runtime runs before or after it.
#include <windows.h>
#include "app/startup.h"
#include "platform/win32/system_text.h"

// The linker places this at the image's load address, which is the module handle of an
// executable: what GetModuleHandleA(nullptr) returns, without the call.
extern "C" IMAGE_DOS_HEADER __ImageBase;

// The command line in UTF-8 on Windows NT, where the ANSI form would have changed a folder's
// name into a look-alike ("Ł" into "L"): the longest command line, three bytes a unit.
static char commandLine[3 * 32768];

static char* CommandLine() {
  if (!OnWindowsNt()) return GetCommandLineA();
  WideCharToMultiByte(CP_UTF8, 0, GetCommandLineW(), -1, commandLine, sizeof commandLine, nullptr, nullptr);
  return commandLine;
}

extern "C" void __stdcall SfxEntry() {
  ExitProcess(SfxMain(&__ImageBase, nullptr, SplitCommandLine(CommandLine()), 0));
}
