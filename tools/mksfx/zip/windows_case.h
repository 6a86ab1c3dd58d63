// How Windows compares the names of files: capitals and small letters alike, '/' and '\'
// alike. For the rules over a whole archive in this room: two names that are one file, and
// the program of the --run command.
#pragma once
#include <string>

#include "tools/common/code_page.h"

namespace mksfx {

// The characters of a stored name (UTF-8 when `utf8`, otherwise bytes of `page`) in the form
// in which Windows compares them: each character upper-cased as Windows' own table does it,
// '\' as '/'. A byte that `page` leaves undefined (or any byte above 0x7F with no page) stands
// for itself, apart from every character.
std::u32string WindowsComparedForm(const std::string& name, bool utf8,
                                   const sfxtools::CodePage* page);

}  // namespace mksfx
