// The abort point on the host: the C library's setjmp and longjmp, which the sanitizers know.
#include <stdlib.h>
#include "platform/abort_point.h"

static AbortPoint* target;
static int unwindCode;

void ArmAbortPoint(AbortPoint* point) { target = point; }

int LandAbortPoint(AbortPoint* point) {
  target = point;
  return unwindCode;
}

AbortPoint* CurrentAbortPoint() { return target; }

void RestoreAbortPoint(AbortPoint* point) { target = point; }

void Unwind(int code) {
  if (target == nullptr) abort();   // a failure with no target is a fault of the caller
  unwindCode = code;
  longjmp(target->frame, 1);
}
