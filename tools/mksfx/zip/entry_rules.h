// What the stub can extract, and the normal form in which mksfx writes entries for it.
#pragma once
#include <string>

#include "tools/common/code_page.h"
#include "tools/mksfx/zip/zip_entry.h"

namespace mksfx {

// Why the stub could not extract the entry, or an empty string when it can; a part of the
// name is shown as text of ANSI code page `page` (null: bytes above 0x7F escaped).
std::string RefusalReason(const ZipEntry& entry, const sfxtools::CodePage* page);

// Throws one Failure that lists every refused entry with its reason; names are shown as
// text of ANSI code page `page` (null: bytes above 0x7F escaped).
void RefuseUnextractable(const ZipArchive& archive, const sfxtools::CodePage* page);

// Puts an entry into the form the stub reads: its local header will carry the real CRC and
// sizes, so bit 3 is cleared, except on encrypted entries, whose password check byte
// depends on it; those keep it and get a 16-byte descriptor.
void NormaliseEntry(ZipEntry& entry);

}  // namespace mksfx
