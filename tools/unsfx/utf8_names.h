// The stub creates files under names in the image's ANSI code page; on Linux, programs show
// names as UTF-8. unsfx has the host platform convert each name where it forms the path, so
// that every file and folder is created in place under its UTF-8 name.
#pragma once
#include <string>

#include "platform/host/target_root.h"
#include "tools/common/code_page.h"

// `ansi` of `page` as UTF-8; bytes the page leaves undefined, or a page unsfx has no table
// for (null), keep the text as it is and set `kept`.
std::string Utf8Name(const std::string& ansi, const sfxtools::CodePage* page, bool& kept);

// The host platform's conversion of each name of a path: Utf8Name, with a warning on stderr,
// once for each name, when its bytes are kept.
NameConversion Utf8Names(const sfxtools::CodePage* page);
