// The PE headers of the stub, 32-bit (PE32, i386) or 64-bit (PE32+, x86-64), and adding the
// section that holds the settings texts and the archive. Every field the builder reads or
// writes lies at the same offset in both layouts; only the optional header's length differs,
// and the section table follows it wherever it ends.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/image_format.h"
#include "tools/mksfx/support/binary.h"

namespace mksfx {

extern const char kSectionName[8];  // "_tarnix_", no terminator
const uint32_t kSectionCharacteristics = 0xE2000040;
// Signature, file and the 32-bit optional header: what the stub reads of its own headers, and
// what the self-check leaves out with SFX_CRC_AFTER_PE_HEADERS, for both layouts.
const size_t kPeHeadersSize = kPeHeadersAfterLfanew;
const size_t kEntryPointInPeHeaders = 40;
const size_t kTimeStampInPeHeaders = 8;  // TimeDateStamp of the file header

// Data directories the builder fills.
const unsigned kResourceDirectory = 2;

struct PeLayout {
  size_t peOffset = 0;  // e_lfanew: the PE signature
  size_t dataDirectories = 0;
  unsigned dataDirectoryCount = 0;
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

// SizeOfImage: the address space the loader reserves for the program.
uint32_t ImageSize(const Bytes& image, const PeLayout& layout);

// "PE32, i386 (32-bit Windows)" or "PE32+, x86-64 (64-bit Windows)".
const char* ArchitectureName(const PeLayout& layout);

// Whether the section table names a `_tarnix_` section already.
bool HasSfxSection(const Bytes& image, const PeLayout& layout);

// Makes room after the section table for `count` more section headers. When the headers are
// full, they grow by whole file-alignment blocks: every section's raw data moves down by as
// much, and its file offsets with it; addresses in memory stay as they are.
void MakeRoomForSections(Bytes& image, PeLayout& layout, unsigned count);

// The virtual address that a section added now would get.
uint32_t NextSectionAddress(const Bytes& image, const PeLayout& layout);

// Records a last section over [rawStart, rawStart + dataSize) of `image`, which must already
// be padded to the file alignment, of which the loader maps the first `mappedSize` bytes, and
// updates the counts, sizes and image size of the headers. The PE checksum is set to 0 (not
// checked), because the stub CRC may cover it.
void AddSection(Bytes& image, PeLayout& layout, const char (&name)[8], uint32_t characteristics,
                uint32_t rawStart, uint32_t dataSize, uint32_t mappedSize);
// The `_tarnix_` section: the settings texts (`settingsSize` bytes) and the archive. The stub
// reads both through its file, never through the mapping, so the loader maps only the texts:
// a self-extractor of 2 GB or more must not need as much address space to start.
void AddSfxSection(Bytes& image, PeLayout& layout, uint32_t rawStart, uint32_t dataSize,
                   uint32_t settingsSize);

// A data directory entry: address and size, both 0 when absent.
struct DataDirectory {
  uint32_t address = 0;
  uint32_t size = 0;
};
DataDirectory GetDataDirectory(const Bytes& image, const PeLayout& layout, unsigned index);
void SetDataDirectory(Bytes& image, const PeLayout& layout, unsigned index, DataDirectory entry);

// The file offset of the `size` bytes at virtual address `address`, when a section's raw data
// holds all of them.
std::optional<size_t> FileOffsetOf(const Bytes& image, const PeLayout& layout, uint32_t address,
                                   uint32_t size);

}  // namespace mksfx
