// Stands in for the system's header when the stub's formatting (platform/win32/format.cpp) is
// built into the host's tests, so that they run the stub's own code. wvsprintfA keeps its
// documented contract: it writes at most 1024 characters and a terminator, and returns the
// number written; the C library composes for it, as the conversions the texts use (%s, %d,
// %08lx) read the same in both.
#pragma once
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

inline int wvsprintfA(char* out, const char* format, va_list args) {
  const int kMost = 1024;
  int length = vsnprintf(out, kMost + 1, format, args);
  return length < kMost ? length : kMost;
}
