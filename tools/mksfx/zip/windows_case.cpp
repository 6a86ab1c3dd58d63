// Windows upper-cases names by a table of its own, one UTF-16 unit at a time, and leaves
// characters outside the Basic Multilingual Plane as they are. The letters here are those of
// every code page mksfx writes names in (Latin, Greek, Cyrillic); where Windows' table leaves
// a letter alone (the dotless i, the final sigma, the micro sign, the long s) so does this.
#include "tools/mksfx/zip/windows_case.h"

namespace mksfx {

using sfxtools::CodePage;
using sfxtools::CodePoints;

namespace {

// Outside every character: a byte that reads as none.
const char32_t kByteStandIn = 0xDC00;

// Where capitals and small letters alternate, capital first.
bool SmallOfPair(char32_t c, bool capitalsOdd) { return (c % 2 == 0) == capitalsOdd; }

char32_t WindowsUpper(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17E && c != 0x131 && c != 0x149)
    return SmallOfPair(c, (c >= 0x139 && c <= 0x148) || c >= 0x179) ? c - 1 : c;
  if (c == 0x192 || c == 0x1A1 || c == 0x1B0) return c - 1;  // ƒ, ơ, ư
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return c - 37;
  if ((c >= 0x3B1 && c <= 0x3C1) || (c >= 0x3C3 && c <= 0x3CB)) return c - 0x20;
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return c - 63;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
    return SmallOfPair(c, false) ? c - 1 : c;
  return c;
}

std::u32string CharactersOf(const std::string& name, bool utf8, const CodePage* page) {
  if (utf8) {
    const std::u32string points = CodePoints(name);
    if (!points.empty() || name.empty()) return points;
  }
  std::u32string characters;
  for (const unsigned char byte : name) {
    const char32_t code = byte < 0x80 ? byte : page != nullptr ? page->upper[byte - 0x80] : 0;
    characters += byte < 0x80 || code != 0 ? code : kByteStandIn + byte;
  }
  return characters;
}

}  // namespace

std::u32string WindowsComparedForm(const std::string& name, bool utf8, const CodePage* page) {
  std::u32string form = CharactersOf(name, utf8, page);
  for (char32_t& c : form) c = c == '\\' ? U'/' : WindowsUpper(c);
  return form;
}

}  // namespace mksfx
