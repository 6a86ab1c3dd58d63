// The wide-character file calls on the host: the path in UTF-8, the names Linux shows, through
// the same calls as the ANSI ones, and created as they are under a root. The host's ANSI code
// page is Latin-1 here, each byte the character of the same number.
#include <string>
#include "platform/host/rooted_calls.h"
#include "platform/platform.h"

const unsigned kNarrowPathChars = 4095;   // PATH_MAX less its terminator

namespace {

std::string Utf8Of(const uint16_t* path) {
  std::string text;
  for (const uint16_t* at = path; *at != 0; ++at) {
    uint32_t value = *at;
    if (value >= 0xD800 && value < 0xDC00 && at[1] >= 0xDC00 && at[1] < 0xE000) {
      value = 0x10000 + ((value - 0xD800) << 10) + (*++at - 0xDC00);
    }
    if (value < 0x80) {
      text += char(value);
    } else if (value < 0x800) {
      text += char(0xC0 | value >> 6);
      text += char(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
      text += char(0xE0 | value >> 12);
      text += char(0x80 | (value >> 6 & 0x3F));
      text += char(0x80 | (value & 0x3F));
    } else {
      text += char(0xF0 | value >> 18);
      text += char(0x80 | (value >> 12 & 0x3F));
      text += char(0x80 | (value >> 6 & 0x3F));
      text += char(0x80 | (value & 0x3F));
    }
  }
  return text;
}

template <typename Call>
auto WithUtf8Names(const uint16_t* path, Call call) {
  RootedNamesInUtf8(true);
  auto result = call(Utf8Of(path).c_str());
  RootedNamesInUtf8(false);
  return result;
}

}  // namespace

FileHandle SysCreateFileWide(const uint16_t* path) { return WithUtf8Names(path, SysCreateFile); }
bool SysPathExistsWide(const uint16_t* path) { return WithUtf8Names(path, SysPathExists); }
bool SysCreateFolderWide(const uint16_t* path) { return WithUtf8Names(path, SysCreateFolder); }

int SysAnsiToWide(const char* text, unsigned count, uint16_t* to, unsigned capacity) {
  if (count >= capacity) return -1;
  for (unsigned i = 0; i < count; ++i) to[i] = static_cast<unsigned char>(text[i]);
  return int(count);
}

bool SysWideToAnsi(const uint16_t* text, char* to, unsigned size) {
  unsigned i = 0;
  for (; text[i] != 0; ++i) {
    if (text[i] > 0xFF || i + 1 >= size) return false;
    to[i] = char(text[i]);
  }
  to[i] = 0;
  return true;
}
