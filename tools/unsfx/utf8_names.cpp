#include "tools/unsfx/utf8_names.h"

#include <stdio.h>

#include <memory>
#include <set>

namespace {

void AppendCharacter(std::string& utf8, uint32_t code) {
  if (code < 0x80) {
    utf8 += char(code);
  } else if (code < 0x800) {
    utf8 += char(0xC0 | code >> 6);
    utf8 += char(0x80 | (code & 0x3F));
  } else {
    utf8 += char(0xE0 | code >> 12);
    utf8 += char(0x80 | (code >> 6 & 0x3F));
    utf8 += char(0x80 | (code & 0x3F));
  }
}

// A byte the page leaves undefined becomes a character that no text of the page spells, as
// Windows reads such a byte: a C1 control from 0x80 to 0x9F, a private-use character above.
// Two names of the archive then never become one.
std::string WithUndefinedBytesMarked(const std::string& ansi, const sfxtools::CodePage& page) {
  std::string utf8;
  for (const unsigned char byte : ansi) {
    const uint32_t defined = byte < 0x80 ? byte : page.upper[byte - 0x80];
    AppendCharacter(utf8, defined != 0 || byte == 0 ? defined : byte < 0xA0 ? byte : 0xF700u + byte);
  }
  return utf8;
}

}  // namespace

std::string Utf8Name(const std::string& ansi, const sfxtools::CodePage* page, bool& kept) {
  std::string utf8;
  if (page == nullptr) {
    kept = !sfxtools::IsAscii(ansi);
    return ansi;
  }
  return sfxtools::Utf8FromCodePage(*page, ansi, utf8) ? utf8 : WithUndefinedBytesMarked(ansi, *page);
}

AnsiConversion Utf8Names(const sfxtools::CodePage* page) {
  auto warned = std::make_shared<std::set<std::string>>();
  return [page, warned](const std::string& name) {
    bool kept = false;
    std::string utf8 = Utf8Name(name, page, kept);
    if (kept && warned->insert(name).second) {
      fprintf(stderr, "unsfx: the text '%s' is not text of the self-extractor's code page; its "
                      "bytes are kept\n", sfxtools::ReadableName(name, page).c_str());
    }
    return utf8;
  };
}

std::string ReadableText(const std::string& utf8) {
  if (!sfxtools::IsUtf8(utf8)) return sfxtools::ReadableName(utf8, nullptr);
  std::string readable;
  for (size_t at = 0; at < utf8.size(); ++at) {
    const unsigned char byte = static_cast<unsigned char>(utf8[at]);
    // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
    const unsigned char next = at + 1 < utf8.size() ? static_cast<unsigned char>(utf8[at + 1]) : 0;
    char escaped[8];
    if (byte < 0x20 || byte == 0x7F) {
      snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      readable += escaped;
    } else if (byte == 0xC2 && next >= 0x80 && next < 0xA0) {
      snprintf(escaped, sizeof escaped, "\\u%04X", next);
      readable += escaped;
      ++at;
    } else {
      readable += char(byte);
    }
  }
  return readable;
}
