#include "base/utf8.h"

int Utf8ToUtf16(const char* from, uint16_t* to, unsigned capacity) {
  const unsigned char* at = reinterpret_cast<const unsigned char*>(from);
  unsigned written = 0;
  while (*at != 0) {
    uint32_t value = *at++;
    unsigned continuations = 0;
    uint32_t least = 0;   // the smallest value the sequence's length may carry
    if (value >= 0xF5) return -1;   // would pass U+10FFFF, or no lead byte at all
    if (value >= 0xF0) {
      continuations = 3, least = 0x10000, value &= 0x07;
    } else if (value >= 0xE0) {
      continuations = 2, least = 0x800, value &= 0x0F;
    } else if (value >= 0xC0) {
      continuations = 1, least = 0x80, value &= 0x1F;
    } else if (value >= 0x80) {
      return -1;   // a continuation byte with no lead
    }
    // The terminator is no continuation byte, so a cut sequence stops here, never past it.
    for (; continuations != 0; --continuations) {
      const unsigned next = *at++;
      if ((next & 0xC0) != 0x80) return -1;
      value = value << 6 | (next & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) return -1;
    const unsigned units = value >= 0x10000 ? 2 : 1;
    if (written + units >= capacity) return -1;
    if (units == 2) {
      value -= 0x10000;
      to[written++] = uint16_t(0xD800 | value >> 10);
      value = 0xDC00 | (value & 0x3FF);
    }
    to[written++] = uint16_t(value);
  }
  if (written >= capacity) return -1;
  to[written] = 0;
  return int(written);
}
