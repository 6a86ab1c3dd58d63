// The resource section of a Windows executable: a tree of directories (type, then id, then
// language) whose leaves point at the data by virtual address. mksfx writes every resource
// with numeric ids and one language, and reads such a tree back for --check.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/mksfx/pe/pe_image.h"
#include "tools/mksfx/support/binary.h"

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

// A resource as the tree names it: where its data lies, not the data itself, so that a tree
// whose leaves all point at one large block costs no more than one leaf each.
struct ResourceLocation {
  uint16_t type = 0;
  uint16_t id = 0;
  uint16_t language = kResourceLanguage;
  uint32_t address = 0;  // virtual address of the data
  uint32_t size = 0;
};

// The most resources a tree may hold: as many as mksfx writes at most (an icon for each of the
// 65535 ids an icon group can name, the group, the version and the manifest). A few kilobytes
// of overlapping directories could name billions.
const size_t kMostResources = 65535 + 3;

// The resources of `image`, found by its resource data directory; none when it has none.
// Throws Failure for a tree that is not sound (an entry outside the directory, a directory
// reached twice, more than kMostResources leaves), or that names an entry by text, which mksfx
// never writes.
std::vector<ResourceLocation> ReadResources(const Bytes& image, const PeLayout& layout);

// The data of one resource; throws Failure when it lies outside the file.
Bytes ResourceData(const Bytes& image, const PeLayout& layout, const ResourceLocation& resource);

}  // namespace mksfx
