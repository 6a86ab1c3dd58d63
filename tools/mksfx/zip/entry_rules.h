// What the stub can extract, and the normal form in which mksfx writes entries for it; and
// whether it can start the program of the --run command from what it extracted.
#pragma once
#include <string>
#include <vector>

#include "tools/common/code_page.h"
#include "tools/mksfx/zip/zip_entry.h"

namespace mksfx {

// A stored name as text for a UTF-8 terminal: a name under the UTF-8 flag as the characters
// the stub will create, any other as text of ANSI code page `page` (null: bytes above 0x7F
// escaped); control characters (C0, DEL, C1), and bytes that are not text, escaped as \xNN.
std::string ShownName(const std::string& name, uint16_t flags, const sfxtools::CodePage* page);

// Why the stub could not extract the entry, or an empty string when it can. The rules apply
// to the name as the stub will create it: a name under the UTF-8 flag by its characters,
// except the length, which counts stored bytes. A part of the name is shown by ShownName.
std::string RefusalReason(const ZipEntry& entry, const sfxtools::CodePage* page);

// Throws one Failure that lists every refused entry with its reason, and every pair of entries
// that Windows would take for one (name_clashes.h); names are shown as text of ANSI code page
// `page` (null: bytes above 0x7F escaped).
void RefuseUnextractable(const ZipArchive& archive, const sfxtools::CodePage* page);

// An entry's name as stored, and its flags (kFlagUtf8 says the name is UTF-8): what the rules
// over a whole archive read.
struct EntryName {
  std::string name;
  uint16_t flags = 0;
};

// Why the stub could never start the program of `command`, a --run command line in bytes of
// ANSI code page `page`, after extracting the entries `names`; empty when it may. The program
// is the first word (in double quotes when it holds a blank), one leading "./" or ".\"
// dropped. A bare name is looked for in the extracted folder, then the system's folders and
// PATH, so any will do ("msiexec"). A name with a folder in it, or one that starts with '.',
// is taken from the extracted folder alone, so it must be a file of the archive, compared as
// Windows compares names, with ".exe" added when its last part has no extension, as the
// system adds it. A drive, a leading separator or a ".." folder would leave the extracted
// folder, and are refused whatever the archive holds.
std::string RunCommandProblem(const std::string& command, const std::vector<EntryName>& names,
                              const sfxtools::CodePage* page);

// Puts an entry into the form the stub reads: its local header will carry the real CRC and
// sizes, so bit 3 is cleared, except on encrypted entries, whose password check byte
// depends on it; those keep it and get a 16-byte descriptor.
void NormaliseEntry(ZipEntry& entry);

}  // namespace mksfx
