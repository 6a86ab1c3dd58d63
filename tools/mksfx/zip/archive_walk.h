// Reads the archive of a self-extractor the way the stub's extraction run does: forward from
// zipStart, record by record, trusting only local headers, and tests each entry's data.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/code_page.h"
#include "tools/mksfx/support/binary.h"

namespace mksfx {

struct WalkedEntry {
  std::string name;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t compressedSize = 0;
  uint32_t uncompressedSize = 0;
  uint64_t offset = 0;  // of its local header in the bytes walked
};

struct ArchiveWalk {
  std::vector<WalkedEntry> entries;
  std::vector<std::string> problems;  // each one would stop or spoil an extraction run
  uint64_t totalSize = 0;             // sum of the local headers' uncompressed sizes
};

// Problems name entries as text of ANSI code page `page` (null: bytes above 0x7F escaped).
ArchiveWalk WalkLikeStub(const Bytes& image, uint32_t zipStart, const sfxtools::CodePage* page);

}  // namespace mksfx
