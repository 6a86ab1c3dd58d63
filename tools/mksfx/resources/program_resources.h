// What Windows shows of a self-extractor before it runs: its manifest (the rights it asks
// for), its icon and its version texts. mksfx writes them into every self-extractor, so the
// stub carries none.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/mksfx/pe/resource_section.h"
#include "tools/mksfx/resources/version_info.h"
#include "tools/mksfx/support/binary.h"

namespace mksfx {

struct ResourceChoices {
  bool admin = false;    // --admin: ask for administrator rights
  std::string iconPath;  // --icon; empty: the default icon
  VersionStrings version;  // --version-info, before the defaults are filled in
};

// Reads the icon file, if any; the version defaults come from the output's name, its file
// date from `fileDate` (SOURCE_DATE_EPOCH).
std::vector<Resource> MakeProgramResources(const ResourceChoices& choices,
                                           const std::string& outputPath,
                                           std::optional<uint32_t> fileDate);

// What --check lists. Empty texts: the image has no such resource.
struct ResourceSummary {
  std::string executionLevel;
  std::string iconSizes;
  VersionStrings version;
};

// Throws Failure when the resources cannot be read.
ResourceSummary SummariseResources(const Bytes& image);

}  // namespace mksfx
