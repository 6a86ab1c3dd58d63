#include "pack_resources.h"

std::string Unescape(const std::string& text, const std::string& where) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) throw PackError(where + ": '\\' at the end of the text");
    switch (text[i]) {
      case 'n': out += '\n'; break;
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      default: throw PackError(where + ": unknown escape \\" + text[i]);
    }
  }
  for (unsigned char c : out) {
    // Only ASCII is the same in every code page and in UTF-8, the stub's texts on Windows NT.
    if (c >= 0x80 || (c < 0x20 && c != '\n')) throw PackError(where + ": text is not plain ASCII");
  }
  return out;
}
