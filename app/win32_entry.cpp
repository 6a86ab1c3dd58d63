// The process entry of the stub: no C runtime runs before or after it.
#include <windows.h>
#include "app/startup.h"

// The linker places this at the image's load address, which is the module handle of an
// executable: what GetModuleHandleA(nullptr) returns, without the call.
extern "C" IMAGE_DOS_HEADER __ImageBase;

extern "C" void __stdcall SfxEntry() {
  char* arguments = SplitCommandLine(GetCommandLineA());
  ExitProcess(SfxMain(&__ImageBase, nullptr, arguments, 0));
}
