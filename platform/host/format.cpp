#include <stdarg.h>
#include <stdio.h>
#include "platform/format.h"

unsigned FormatText(char* to, unsigned size, const char* format, ...) {
  if (size == 0) return 0;
  va_list args;
  va_start(args, format);
  int length = vsnprintf(to, size, format, args);
  va_end(args);
  if (length < 0) return to[0] = 0;
  return unsigned(length) < size ? unsigned(length) : size - 1;
}
