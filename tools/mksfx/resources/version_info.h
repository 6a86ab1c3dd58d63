// The version resource: the texts Explorer's Properties show (file and product version,
// names, copyright) and the numeric versions that installers and deployment tools compare.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/mksfx/support/binary.h"

namespace mksfx {

// Key and text, in the order the keys are listed in kVersionKeys. Texts are UTF-8 here and
// UTF-16 in the resource.
using VersionStrings = std::vector<std::pair<std::string, std::string>>;

extern const char* const kVersionKeys[7];

// Takes one --version-info argument, KEY=VALUE, into `strings` (a later one for the same key
// wins; an empty VALUE leaves the text out, which the versions cannot be). KEY is one of
// kVersionKeys, in any case.
void SetVersionString(VersionStrings& strings, const std::string& pair);

// The strings with the defaults filled in from the output file's name: OriginalFilename is
// the name, ProductName its stem, FileDescription says what it is, and the versions default
// to each other, then to 1.0.0.0.
VersionStrings CompleteVersionStrings(const VersionStrings& given, const std::string& outputPath);

// Throws Failure when FileVersion or ProductVersion does not start with one to four numbers
// from 0 to 65535 separated by dots, or a text is not UTF-8. `fileDate` (seconds since 1970)
// becomes the file date of the fixed part; none leaves it 0, as resource compilers do.
Bytes MakeVersionResource(const VersionStrings& strings, std::optional<uint32_t> fileDate);

// The strings of a version resource's first string table, for --check. Throws Failure when
// the block is not sound.
VersionStrings ReadVersionStrings(const Bytes& resource);

}  // namespace mksfx
