// The abort point on the host: the C library's setjmp and longjmp, which the sanitizers know.
#include <setjmp.h>
#include <stdlib.h>
#include "platform/abort_point.h"

static jmp_buf* target;
static int unwindCode;

int RunGuarded(void (*body)(void*), void* data) {
  jmp_buf* earlier = target;
  jmp_buf point;
  target = &point;
  int code = 0;
  if (setjmp(point) == 0) {
    body(data);
  } else {
    code = unwindCode;
  }
  target = earlier;
  return code;
}

void Unwind(int code) {
  if (target == nullptr) abort();   // a failure with no guarded run is a fault of the caller
  unwindCode = code;
  longjmp(*target, 1);
}
