// Entries that Windows would take for one file: the stub creates the first and then writes
// the second over it, or fails to create a file where a folder stands.
#pragma once
#include <string>
#include <vector>

#include "tools/mksfx/zip/entry_rules.h"

namespace mksfx {

// One line for each pair of entries that would be one file or folder on Windows, which
// tells neither capital letters from small ones nor '/' from '\': two files, or a file and a
// folder (a folder entry, or one that a name leads through). A folder named twice, in any
// case, is one folder. Each line names both entries ("entries 'README' and 'readme': ..."),
// shown by ShownName with `page`. Takes time in proportion to the names' length.
std::vector<std::string> NameClashes(const std::vector<EntryName>& names,
                                     const sfxtools::CodePage* page);

}  // namespace mksfx
