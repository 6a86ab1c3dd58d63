// The abort point in the stub: the compiler's own setjmp. On 32-bit Windows it also keeps the
// head of the SEH chain: an unwind may start inside a dialog's handling, with the system's
// frames (and their exception registrations) between the failure and the target, and landing
// must put the chain head back to what it was when the target was armed. 64-bit Windows has no
// such chain (handlers are found through the unwind tables), so there is nothing to put back.
#include "platform/abort_point.h"

static AbortPoint* target;
static int unwindCode;

#if defined(__i386__)
static void KeepExceptionChain(AbortPoint* point) {
  __asm__ volatile("movl %%fs:0, %0" : "=r"(point->sehHead));
}

static void RestoreExceptionChain(const AbortPoint* point) {
  __asm__ volatile("movl %0, %%fs:0" : : "r"(point->sehHead) : "memory");
}
#else
static void KeepExceptionChain(AbortPoint*) {}
static void RestoreExceptionChain(const AbortPoint*) {}
#endif

void ArmAbortPoint(AbortPoint* point) {
  KeepExceptionChain(point);
  target = point;
}

int LandAbortPoint(AbortPoint* point) {
  RestoreExceptionChain(point);
  target = point;
  return unwindCode;
}

AbortPoint* CurrentAbortPoint() { return target; }

void RestoreAbortPoint(AbortPoint* point) { target = point; }

void Unwind(int code) {
  unwindCode = code;
  __builtin_longjmp(target->frame, 1);
}
