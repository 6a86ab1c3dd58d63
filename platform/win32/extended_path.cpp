#include "platform/win32/extended_path.h"

static bool IsSlash(uint16_t c) { return c == '\\' || c == '/'; }

int FormExtendedPath(const uint16_t* full, uint16_t* to, unsigned capacity) {
  const bool unc = IsSlash(full[0]) && IsSlash(full[1]);
  if (!unc && !(full[0] != 0 && full[1] == ':' && IsSlash(full[2]))) return -1;
  const char* prefix = unc ? "\\\\?\\UNC" : "\\\\?\\";
  unsigned n = 0;
  while (*prefix != 0) to[n++] = uint16_t(*prefix++);   // every capacity used is larger
  // A UNC path's components each follow a separator; a drive path's first is the drive itself.
  bool separatorFirst = unc;
  unsigned components = 0;
  const uint16_t* at = full;
  while (*at != 0) {
    if (IsSlash(*at)) {
      ++at;
      continue;
    }
    const uint16_t* start = at;
    unsigned dots = 0;
    while (*at != 0 && !IsSlash(*at)) dots += *at++ == '.';
    const unsigned length = unsigned(at - start);
    if (dots == length && length <= 2) return -1;
    if (n + separatorFirst + length >= capacity) return -1;
    if (separatorFirst) to[n++] = '\\';
    separatorFirst = true;
    for (const uint16_t* c = start; c < at; ++c) to[n++] = *c;
    ++components;
  }
  if (unc && components < 2) return -1;
  to[n] = 0;
  return int(n);
}
