// The process entry of the stub: no C runtime runs before or after it.
#include <windows.h>
#include "app/sfx.h"

// The linker places this at the image's load address, which is the module handle of an
// executable: what GetModuleHandleA(nullptr) returns, without the call.
extern "C" IMAGE_DOS_HEADER __ImageBase;

extern "C" void __stdcall SfxEntry() {
  char* arguments = SplitCommandLine(GetCommandLineA());
  ExitProcess(SfxMain(&__ImageBase, nullptr, arguments, 0));
}

// The compiler emits calls to these for block copies and clears; string instructions keep
// them a few bytes long and out of reach of the loop-to-call optimisation. `used`, as the
// calls may first appear when the code is generated at link time; each in a section of its
// own, so that the linker still drops it when nothing calls it.
extern "C" __attribute__((used, section(".text$memcpy"))) void* memcpy(void* to, const void* from,
                                                                     size_t count) {
  void* result = to;
  __asm__ volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
  return result;
}

extern "C" __attribute__((used, section(".text$memset"))) void* memset(void* to, int value,
                                                                     size_t count) {
  void* result = to;
  __asm__ volatile("rep stosb" : "+D"(to), "+c"(count) : "a"(value) : "memory");
  return result;
}
