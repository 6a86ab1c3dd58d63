// Formatting through the system's own wvsprintfA, which never writes more than 1024
// characters: the text is composed in a buffer of that size and cut to the caller's.
#include <windows.h>
#include "app/text.h"

unsigned FormatText(char* to, unsigned size, const char* format, ...) {
  char composed[1025];
  va_list args;
  va_start(args, format);
  wvsprintfA(composed, format, args);
  va_end(args);
  return TextCopy(to, composed, size);
}
