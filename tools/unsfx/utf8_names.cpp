#include "tools/unsfx/utf8_names.h"

#include <stdio.h>

#include <memory>
#include <set>

std::string Utf8Name(const std::string& ansi, const sfxtools::CodePage* page, bool& kept) {
  std::string utf8;
  if (page != nullptr && sfxtools::Utf8FromCodePage(*page, ansi, utf8)) return utf8;
  kept = !sfxtools::IsAscii(ansi);
  return ansi;
}

NameConversion Utf8Names(const sfxtools::CodePage* page) {
  // Each name is converted at every look and every creation along its path: warned once.
  auto warned = std::make_shared<std::set<std::string>>();
  return [page, warned](const std::string& name) {
    bool kept = false;
    std::string utf8 = Utf8Name(name, page, kept);
    if (kept && warned->insert(name).second) {
      fprintf(stderr, "unsfx: the name '%s' is not text of the self-extractor's code page; its "
                      "bytes are kept\n", sfxtools::ReadableName(name, page).c_str());
    }
    return utf8;
  };
}
