#include "tools/mksfx/windows1252.h"

#include <cstdint>

namespace mksfx {
namespace {

const uint32_t kInvalid = 0xFFFFFFFF;

// Bytes 0x80 to 0x9F; zero marks the five bytes the code page leaves undefined. The bytes
// from 0xA0 up are the code points U+00A0 to U+00FF, and below 0x80 ASCII.
const uint16_t kBytes80To9F[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one character at `text[at]` and advances `at`; kInvalid for bytes that are not
// UTF-8: stray continuation bytes, cut sequences, overlong forms, surrogates, beyond U+10FFFF.
uint32_t NextCodePoint(const unsigned char* text, size_t size, size_t& at) {
  const unsigned char lead = text[at++];
  if (lead < 0x80) return lead;
  size_t more;
  uint32_t least;
  uint32_t code;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1, least = 0x80, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, least = 0x800, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, least = 0x10000, code = lead & 0x07;
  } else {
    return kInvalid;
  }
  if (size - at < more) return kInvalid;
  for (size_t i = 0; i < more; ++i) {
    if (!IsContinuation(text[at])) return kInvalid;
    code = code << 6 | (text[at++] & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kInvalid;
  return code;
}

// The Windows-1252 byte for a code point, or -1.
int Windows1252Byte(uint32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return int(code);
  for (int i = 0; i < 32; ++i)
    if (kBytes80To9F[i] != 0 && kBytes80To9F[i] == code) return 0x80 + i;
  return -1;
}

}  // namespace

AnsiConversion Windows1252FromUtf8(unsigned char* text, size_t& size) {
  size_t read = 0, written = 0;
  AnsiConversion result = AnsiConversion::kDone;
  while (read < size) {
    const uint32_t code = NextCodePoint(text, size, read);
    if (code == kInvalid) return AnsiConversion::kNotUtf8;
    const int byte = Windows1252Byte(code);
    // Keep reading: text that is not UTF-8 at all says more than an unmappable character.
    if (byte < 0)
      result = AnsiConversion::kUnmappable;
    else
      text[written++] = static_cast<unsigned char>(byte);
  }
  if (result == AnsiConversion::kDone) size = written;
  return result;
}

}  // namespace mksfx
