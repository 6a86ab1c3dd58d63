// The stub creates files under names in the image's ANSI code page; on Linux, programs show
// names as UTF-8. So unsfx unpacks into a private folder inside the target with the stub's
// own code, then moves each item into place under its name converted to UTF-8.
#pragma once
#include <string>

#include "tools/mksfx/code_page.h"

// `ansi` of `page` as UTF-8; bytes the page leaves undefined, or a page unsfx has no table
// for (null), keep the text as it is and set `kept`.
std::string Utf8Name(const std::string& ansi, const mksfx::CodePage* page, bool& kept);

// A fresh folder inside `target` (made first when missing) for the run to unpack into;
// empty, with a message on stderr, when it cannot be made.
std::string MakeStagingFolder(const std::string& target);

struct MoveTally {
  int keptExisting = 0;  // files already in the target and not replaced
  int failed = 0;        // items that could not be moved
};

// Moves everything under `staging` into `target`, renamed to UTF-8, and removes `staging`.
// An existing file is replaced only with `overwrite`; existing folders are merged into.
MoveTally MoveIntoPlace(const std::string& staging, const std::string& target,
                        const mksfx::CodePage* page, bool overwrite);
