// Formatting through the system's own wvsprintfA, which never writes more than 1024
// characters: the text is composed in a buffer of that size and cut to the caller's.
#include <windows.h>
#include "platform/format.h"

unsigned FormatText(char* to, unsigned size, const char* format, ...) {
  if (size == 0) return 0;
  char composed[1025];
  va_list args;
  va_start(args, format);
  unsigned length = unsigned(wvsprintfA(composed, format, args));
  va_end(args);
  if (length >= size) length = size - 1;
  memcpy(to, composed, length);
  to[length] = 0;
  return length;
}
