// The PE headers of the stub, 32-bit (PE32, i386) or 64-bit (PE32+, x86-64), and adding the
// section that holds the settings texts and the archive. Every field the builder reads or
// writes lies at the same offset in both layouts; only the optional header's length differs,
// and the section table follows it wherever it ends.
#pragma once
#include <cstddef>
#include <cstdint>

#include "tools/mksfx/binary.h"

namespace mksfx {

extern const char kSectionName[8];  // "_tarnix_", no terminator
const uint32_t kSectionCharacteristics = 0xE2000040;
// Signature, file and the 32-bit optional header: what the stub reads of its own headers, and
// what the self-check leaves out with SFX_CRC_AFTER_PE_HEADERS, for both layouts.
const size_t kPeHeadersSize = 248;
const size_t kEntryPointInPeHeaders = 40;

struct PeLayout {
  size_t peOffset = 0;  // e_lfanew: the PE signature
  size_t sectionTable = 0;
  unsigned sectionCount = 0;
  uint32_t fileAlignment = 0;
  uint32_t sectionAlignment = 0;
  uint32_t sizeOfHeaders = 0;
  uint32_t entryPoint = 0;
  bool is64Bit = false;  // PE32+ for x86-64; otherwise PE32 for i386
};

// Throws Failure unless `image` is a PE executable for i386 or x86-64.
PeLayout ReadPeLayout(const Bytes& image);

// "PE32, i386 (32-bit Windows)" or "PE32+, x86-64 (64-bit Windows)".
const char* ArchitectureName(const PeLayout& layout);

// Whether the section table names a `_tarnix_` section already.
bool HasSfxSection(const Bytes& image, const PeLayout& layout);

// Records a last section over [rawStart, rawStart + dataSize) of `image`, which must already
// be padded to the file alignment, and updates the counts, sizes and image size of the
// headers. The PE checksum is set to 0 (not checked), because the stub CRC may cover it.
void AddSfxSection(Bytes& image, const PeLayout& layout, uint32_t rawStart, uint32_t dataSize);

}  // namespace mksfx
