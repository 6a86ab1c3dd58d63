// The abort point in the stub: the compiler's own setjmp, plus the head of the SEH chain.
// An unwind may start inside a dialog's handling, with the system's frames (and their
// exception registrations) between the failure and the target; landing puts the chain head
// back to what it was when the target was armed.
#include "app/abort.h"

static AbortPoint* target;
static int unwindCode;

static uint32_t ReadSehHead() {
  uint32_t head;
  __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

static void WriteSehHead(uint32_t head) {
  __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}

void ArmAbortPoint(AbortPoint* point) {
  point->sehHead = ReadSehHead();
  target = point;
}

int LandAbortPoint(AbortPoint* point) {
  WriteSehHead(point->sehHead);
  target = point;
  return unwindCode;
}

AbortPoint* CurrentAbortPoint() { return target; }

void RestoreAbortPoint(AbortPoint* point) { target = point; }

void Unwind(int code) {
  unwindCode = code;
  __builtin_longjmp(target->frame, 1);
}
