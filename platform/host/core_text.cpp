// The core's texts on the host: UTF-8, as Linux shows names, read from an image's ANSI code
// page as the front end names it.
#include <string.h>
#include <string>
#include "platform/host/ansi_page.h"
#include "platform/platform.h"

namespace {

AnsiConversion ansiPage;

std::string Latin1ToUtf8(const char* text) {
  std::string utf8;
  for (const unsigned char* at = reinterpret_cast<const unsigned char*>(text); *at != 0; ++at) {
    if (*at < 0x80) {
      utf8 += char(*at);
    } else {
      utf8 += char(0xC0 | *at >> 6);
      utf8 += char(0x80 | (*at & 0x3F));
    }
  }
  return utf8;
}

}  // namespace

void HostSetAnsiPage(AnsiConversion toUtf8) { ansiPage = std::move(toUtf8); }

bool SysAnsiToUtf8(const char* text, char* to, unsigned size) {
  const std::string utf8 = ansiPage ? ansiPage(text) : Latin1ToUtf8(text);
  if (utf8.size() >= size) return false;
  memcpy(to, utf8.c_str(), utf8.size() + 1);
  return true;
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
