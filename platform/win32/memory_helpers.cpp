// The compiler emits calls to these for block copies and clears, and the stub has no C runtime
// to provide them; string instructions keep them a few bytes long and out of reach of the
// loop-to-call optimisation. `used`, as the calls may first appear when the code is generated
// at link time; each in a section of its own, so that the linker still drops it when nothing
// calls it.
#include <stddef.h>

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
