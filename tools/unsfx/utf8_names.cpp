/*
 * Converts the image's ANSI names to UTF-8 through a code-page table, and warns once for each
 * distinct text whose bytes had to be kept as they were.
 */
#include "tools/unsfx/utf8_names.h"

#include <stdio.h>

#include <memory>
#include <set>

std::string Utf8Name(const std::string& ansi, const sfxtools::CodePage* page, bool& kept) {
  if (page != nullptr) return sfxtools::Utf8AsWindowsReads(*page, ansi);
  kept = !sfxtools::IsAscii(ansi);
  return ansi;
}

AnsiConversion Utf8Names(const sfxtools::CodePage* page) {
  // The set is shared so that every copy of the returned function keeps one record of texts
  // already warned about.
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
