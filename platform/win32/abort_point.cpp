// The abort point in the stub: the compiler's own setjmp, which needs no C runtime. On 32-bit
// Windows the point also keeps the head of the SEH chain, which that setjmp does not restore:
// an unwind may start inside a dialog's handling, with the system's frames (and their exception
// registrations) between the failure and the target, and landing must put the chain head back
// to what it was when the run began. 64-bit Windows has no such chain (handlers are found from
// the stack pointer and the image's unwind tables), so there the stack and registers are all.
#include <stdint.h>
#include "platform/abort_point.h"

struct AbortPoint {
  void* frame[5];
#if defined(__i386__)
  uint32_t sehHead;
#endif
};

static AbortPoint* target;
static int unwindCode;

int RunGuarded(void (*body)(void*), void* data) {
  AbortPoint* earlier = target;
  AbortPoint point;
#if defined(__i386__)
  __asm__ volatile("movl %%fs:0, %0" : "=r"(point.sehHead));
#endif
  target = &point;
  int code = 0;
  if (__builtin_setjmp(point.frame) == 0) {
    body(data);
  } else {
#if defined(__i386__)
    __asm__ volatile("movl %0, %%fs:0" : : "r"(point.sehHead) : "memory");
#endif
    code = unwindCode;
  }
  target = earlier;
  return code;
}

void Unwind(int code) {
  unwindCode = code;
  __builtin_longjmp(target->frame, 1);
}
