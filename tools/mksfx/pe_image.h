// The PE32 headers of the stub, and adding the section that holds the settings texts and
// the archive.
#pragma once
#include <cstddef>
#include <cstdint>

#include "tools/mksfx/binary.h"

namespace mksfx {

extern const char kSectionName[8];  // "_tarnix_", no terminator
const uint32_t kSectionCharacteristics = 0xE2000040;
const size_t kPeHeadersSize = 248;  // signature, file and optional header
const size_t kEntryPointInPeHeaders = 40;

struct PeLayout {
  size_t peOffset = 0;  // e_lfanew: the PE signature
  size_t sectionTable = 0;
  unsigned sectionCount = 0;
  uint32_t fileAlignment = 0;
  uint32_t sectionAlignment = 0;
  uint32_t sizeOfHeaders = 0;
  uint32_t entryPoint = 0;
};

// Throws Failure unless `image` is a 32-bit PE executable for i386.
PeLayout ReadPeLayout(const Bytes& image);

// Whether the section table names a `_tarnix_` section already.
bool HasSfxSection(const Bytes& image, const PeLayout& layout);

// Records a last section over [rawStart, rawStart + dataSize) of `image`, which must already
// be padded to the file alignment, and updates the counts, sizes and image size of the
// headers. The PE checksum is set to 0 (not checked), because the stub CRC may cover it.
void AddSfxSection(Bytes& image, const PeLayout& layout, uint32_t rawStart, uint32_t dataSize);

}  // namespace mksfx
