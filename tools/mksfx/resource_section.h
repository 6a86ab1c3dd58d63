// The resource section of a Windows executable: a tree of directories (type, then id, then
// language) whose leaves point at the data by virtual address. mksfx writes every resource
// with numeric ids and one language, and reads such a tree back for --check.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/mksfx/binary.h"
#include "tools/mksfx/pe_image.h"

namespace mksfx {

// Resource types, as Windows numbers them.
const uint16_t kIconResource = 3;
const uint16_t kIconGroupResource = 14;
const uint16_t kVersionResource = 16;
const uint16_t kManifestResource = 24;
// English (United States), the language rc gives resources by default.
const uint16_t kResourceLanguage = 0x0409;

struct Resource {
  uint16_t type = 0;
  uint16_t id = 0;
  uint16_t language = kResourceLanguage;
  Bytes data;
};

// The section's bytes for `resources` (any order; ids unique per type), to be loaded at
// `sectionAddress`, with `timeStamp` (seconds since 1970, or 0) in every directory.
Bytes BuildResourceSection(const std::vector<Resource>& resources, uint32_t sectionAddress,
                           uint32_t timeStamp);

// The resources of `image`, found by its resource data directory; none when it has none.
// Throws Failure for a tree that is not sound (an entry outside the file, a loop), or that
// names an entry by text, which mksfx never writes.
std::vector<Resource> ReadResources(const Bytes& image, const PeLayout& layout);

}  // namespace mksfx
