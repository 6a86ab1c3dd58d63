#include "platform/win32/extended_path.h"

int FormExtendedPath(const uint16_t* full, uint16_t* to, unsigned capacity) {
  const bool unc = full[0] == '\\' && full[1] == '\\';
  const char* prefix = unc ? "\\\\?\\UNC" : "\\\\?\\";
  unsigned n = 0;
  while (*prefix != 0) to[n++] = uint16_t(*prefix++);   // every capacity used is larger
  // A UNC path keeps one of its two leading separators, after "UNC".
  for (const uint16_t* c = full + unc; *c != 0; ++c) {
    if (n + 1 >= capacity) return -1;
    to[n++] = *c;
  }
  to[n] = 0;
  return int(n);
}
