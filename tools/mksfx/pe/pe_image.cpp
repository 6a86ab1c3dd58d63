// Field offsets are those of the published PE/COFF format, counted from the PE signature.
#include "tools/mksfx/pe/pe_image.h"

#include <algorithm>
#include <cstring>

namespace mksfx {

// Reads a Windows PE stub's headers into a PeLayout, checks them, and appends sections to it.
// ReadPeLayout must come first; the other functions read and update that same layout, and
// MakeRoomForSections changes its sizeOfHeaders. AddSection grows the header room by inserting
// zeros before the first section's raw data and shifting every stored file offset. It then places
// the section after every existing one in memory and updates the section count,
// SizeOfInitializedData and SizeOfImage. GetDataDirectory, SetDataDirectory and FileOffsetOf read
// and write data directories and map a relative address to its bytes in the file.
const char kSectionName[8] = {'_', 't', 'a', 'r', 'n', 'i', 'x', '_'};

namespace {

// Only two machine/magic pairs are accepted: i386 with PE32 and x86-64 with PE32+.
const uint16_t kMachineI386 = 0x014C;
const uint16_t kMachineX86_64 = 0x8664;
const uint16_t kPe32Magic = 0x010B;
const uint16_t kPe32PlusMagic = 0x020B;
const size_t kSectionHeaderSize = 40;
// 4 bytes of signature plus the 20-byte file header.
const size_t kOptionalHeader = 24;  // after the signature and the file header

// From the PE signature.
const size_t kSectionCountField = 6;
const size_t kSymbolTableField = 12;
const size_t kOptionalSizeField = 20;
// Each added section's raw size is added to this total.
const size_t kInitializedDataField = kOptionalHeader + 8;
const size_t kSectionAlignmentField = kOptionalHeader + 32;
const size_t kFileAlignmentField = kOptionalHeader + 36;
const size_t kSizeOfImageField = kOptionalHeader + 56;
const size_t kSizeOfHeadersField = kOptionalHeader + 60;
const size_t kCheckSumField = kOptionalHeader + 64;
// The data directory count and the directories follow the 64-bit sizes in PE32+.
const size_t kDataDirectoryCountField = kOptionalHeader + 92;
// 16 bytes further than PE32: ImageBase grows by 4 and the four stack and heap sizes by 16, while
// BaseOfData (4) is gone.
const size_t kDataDirectoryCountField64 = kOptionalHeader + 108;
// In a section header: the file offsets that move when the headers grow.
const size_t kRawPointerField = 20;
const size_t kRelocationsPointerField = 24;
const size_t kLineNumbersPointerField = 28;
// Up to the data directory count; PE32+ has no base of data but 64-bit stack and heap sizes.
const size_t kSmallestOptionalHeader = 96;
const size_t kSmallestOptionalHeader64 = 112;

// value & (value - 1) clears the lowest set bit, e.g. 0x200 & 0x1FF = 0; zero is refused
// explicitly.
bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// No bounds check: AddSection passes index sectionCount, the slot MakeRoomForSections has just
// cleared.
unsigned char* SectionHeader(Bytes& image, const PeLayout& layout, unsigned index) {
  return &image[layout.sectionTable + kSectionHeaderSize * index];
}
const unsigned char* SectionHeader(const Bytes& image, const PeLayout& layout, unsigned index) {
  return &image[layout.sectionTable + kSectionHeaderSize * index];
}

// Where the raw data of the first section starts: the end of the room for headers.
size_t FirstRawData(const Bytes& image, const PeLayout& layout) {
  // Starting from sizeOfHeaders gives the header size when no section has raw data; sections with
  // SizeOfRawData 0 are skipped.
  size_t first = layout.sizeOfHeaders;
  for (unsigned i = 0; i < layout.sectionCount; ++i) {
    const unsigned char* section = SectionHeader(image, layout, i);
    if (Get32(section + 16) > 0) first = std::min<size_t>(first, Get32(section + kRawPointerField));
  }
  return first;
}

// A zero offset means the item is absent, so it stays zero.
void MoveFileOffset(unsigned char* field, uint32_t by) {
  if (Get32(field) != 0) Set32(field, Get32(field) + by);
}

}  // namespace

PeLayout ReadPeLayout(const Bytes& image) {
  // 64 bytes reach e_lfanew at offset 60.
  if (image.size() < 64 || image[0] != 'M' || image[1] != 'Z')
    throw Failure("the stub is not a Windows executable (no MZ header)");
  PeLayout layout;
  layout.peOffset = Get32(&image[60]);
  // peOffset is compared with the size first, so the subtraction cannot wrap.
  if (layout.peOffset > image.size() || image.size() - layout.peOffset < kPeHeadersSize ||
      std::memcmp(&image[layout.peOffset], "PE\0\0", 4) != 0)
    throw Failure("the stub is not a PE executable (no PE signature)");
  const unsigned char* pe = &image[layout.peOffset];
  const uint16_t machine = Get16(pe + 4), magic = Get16(pe + kOptionalHeader);
  if (machine == kMachineX86_64 && magic == kPe32PlusMagic)
    layout.is64Bit = true;
  else if (machine != kMachineI386 || magic != kPe32Magic)
    throw Failure("the stub is neither a 32-bit executable for i386 (PE32) nor a 64-bit one "
                  "for x86-64 (PE32+)");
  const size_t optionalSize = Get16(pe + kOptionalSizeField);
  if (optionalSize < (layout.is64Bit ? kSmallestOptionalHeader64 : kSmallestOptionalHeader))
    throw Failure("the stub's optional header is too short");
  layout.sectionCount = Get16(pe + kSectionCountField);
  const size_t countField = layout.is64Bit ? kDataDirectoryCountField64 : kDataDirectoryCountField;
  layout.dataDirectories = layout.peOffset + countField + 4;
  layout.dataDirectoryCount = Get32(pe + countField);
  // Counted in 64 bits so a huge count cannot wrap. A standard PE32 with 16 directories: 116 + 4 +
  // 128 = 248, exactly 24 + 224.
  if (countField + 4 + 8 * uint64_t(layout.dataDirectoryCount) > kOptionalHeader + optionalSize)
    throw Failure("the stub's data directories run past its optional header");
  // The section table follows the optional header, whatever size the file header declares.
  layout.sectionTable = layout.peOffset + kOptionalHeader + optionalSize;
  layout.sectionAlignment = Get32(pe + kSectionAlignmentField);
  layout.fileAlignment = Get32(pe + kFileAlignmentField);
  layout.sizeOfHeaders = Get32(pe + kSizeOfHeadersField);
  layout.entryPoint = Get32(pe + kEntryPointInPeHeaders);
  // These alignments round every size and address computed later, and zero is refused with them.
  if (!IsPowerOfTwo(layout.fileAlignment) || !IsPowerOfTwo(layout.sectionAlignment))
    throw Failure("the stub's section or file alignment is not a power of two");
  if (layout.sectionTable + kSectionHeaderSize * layout.sectionCount > image.size())
    throw Failure("the stub's section table runs past the end of the file");
  return layout;
}

uint32_t ImageSize(const Bytes& image, const PeLayout& layout) {
  return Get32(&image[layout.peOffset + kSizeOfImageField]);
}

const char* ArchitectureName(const PeLayout& layout) {
  return layout.is64Bit ? "PE32+, x86-64 (64-bit Windows)" : "PE32, i386 (32-bit Windows)";
}

// All 8 bytes are compared, because a full-length name has no terminating NUL.
bool HasSfxSection(const Bytes& image, const PeLayout& layout) {
  for (unsigned i = 0; i < layout.sectionCount; ++i)
    if (std::memcmp(&image[layout.sectionTable + kSectionHeaderSize * i], kSectionName, 8) == 0)
      return true;
  return false;
}

void MakeRoomForSections(Bytes& image, PeLayout& layout, unsigned count) {
  const size_t tableEnd = layout.sectionTable + kSectionHeaderSize * layout.sectionCount;
  const size_t firstRawData = FirstRawData(image, layout);
  const size_t needed = tableEnd + kSectionHeaderSize * count;
  // The bytes from the table's end up to the new headers' end must be zero. The range stops early
  // at the first raw data or the end of the file; max keeps it from running backwards.
  const size_t spare = std::min({needed, std::max(firstRawData, tableEnd), image.size()});
  if (!std::all_of(&image[tableEnd], &image[0] + spare, [](unsigned char b) { return b == 0; }))
    throw Failure("the stub holds data right after its section table, where mksfx adds "
                  "section headers");
  // The new headers fit before the first raw data, so nothing moves.
  if (needed <= firstRawData) return;

  // Rounded to the file alignment so shifted raw pointers stay aligned, e.g. needed 0x428, first
  // raw data 0x400, alignment 0x200: growth 0x200.
  const uint32_t growth = uint32_t(AlignUp(needed - firstRawData, layout.fileAlignment));
  const uint64_t sizeOfHeaders = uint64_t(layout.sizeOfHeaders) + growth;
  // Headers are mapped at address 0, so the grown header size must not pass any section's
  // VirtualAddress.
  for (unsigned i = 0; i < layout.sectionCount; ++i)
    if (sizeOfHeaders > Get32(SectionHeader(image, layout, i) + 12))
      throw Failure("the stub's headers have no room for more sections and cannot grow: its "
                    "first section starts in memory right after them");
  // The inserted zeros become the cleared slots for the new section headers.
  image.insert(image.begin() + ptrdiff_t(firstRawData), growth, 0);
  for (unsigned i = 0; i < layout.sectionCount; ++i) {
    unsigned char* section = SectionHeader(image, layout, i);
    MoveFileOffset(section + kRawPointerField, growth);
    MoveFileOffset(section + kRelocationsPointerField, growth);
    MoveFileOffset(section + kLineNumbersPointerField, growth);
  }
  unsigned char* pe = &image[layout.peOffset];
  MoveFileOffset(pe + kSymbolTableField, growth);
  layout.sizeOfHeaders = uint32_t(sizeOfHeaders);
  Set32(pe + kSizeOfHeadersField, layout.sizeOfHeaders);
}

uint32_t NextSectionAddress(const Bytes& image, const PeLayout& layout) {
  // Starts past the aligned headers, so an image without sections still gets an address after
  // them.
  uint64_t virtualEnd = AlignUp(layout.sizeOfHeaders, layout.sectionAlignment);
  for (unsigned i = 0; i < layout.sectionCount; ++i) {
    const unsigned char* section = SectionHeader(image, layout, i);
    const uint32_t virtualSize = Get32(section + 8), virtualAddress = Get32(section + 12);
    // The larger of VirtualSize and SizeOfRawData counts: VA 0x1000, sizes 0x1234 and 0x1400,
    // alignment 0x1000 give 0x2400, then 0x3000.
    virtualEnd = std::max(virtualEnd, uint64_t(virtualAddress) +
                                          std::max(virtualSize, Get32(section + 16)));
  }
  virtualEnd = AlignUp(virtualEnd, layout.sectionAlignment);
  if (virtualEnd > 0xFFFFFFFF) throw Failure("the self-extractor would be too large to load");
  return uint32_t(virtualEnd);
}

void AddSection(Bytes& image, PeLayout& layout, const char (&name)[8], uint32_t characteristics,
                uint32_t rawStart, uint32_t dataSize, uint32_t mappedSize) {
  // Must run before NextSectionAddress, which reads the possibly grown sizeOfHeaders.
  MakeRoomForSections(image, layout, 1);  // refuses headers that cannot take another one
  const uint64_t virtualAddress = NextSectionAddress(image, layout);
  // rawStart is stored as given; only the size is rounded, e.g. 0x1234 to 0x1400 with alignment
  // 0x200.
  const uint64_t rawSize = AlignUp(dataSize, layout.fileAlignment);
  // The new section lies past every other, so its aligned end is the new SizeOfImage.
  const uint64_t imageSize = AlignUp(virtualAddress + mappedSize, layout.sectionAlignment);
  if (imageSize > 0xFFFFFFFF) throw Failure("the self-extractor would be too large to load");

  unsigned char* section = SectionHeader(image, layout, layout.sectionCount);
  std::memcpy(section, name, 8);
  Set32(section + 8, mappedSize);
  Set32(section + 12, uint32_t(virtualAddress));
  Set32(section + 16, uint32_t(rawSize));
  Set32(section + kRawPointerField, rawStart);
  // The relocation and line-number fields keep the zeros that MakeRoomForSections checked or
  // inserted.
  Set32(section + 36, characteristics);

  ++layout.sectionCount;
  unsigned char* pe = &image[layout.peOffset];
  Set16(pe + kSectionCountField, uint16_t(layout.sectionCount));
  Set32(pe + kInitializedDataField, Get32(pe + kInitializedDataField) + uint32_t(rawSize));
  Set32(pe + kSizeOfImageField, uint32_t(imageSize));
  // The stored checksum no longer matches the changed bytes, so it is cleared.
  Set32(pe + kCheckSumField, 0);
}

void AddSfxSection(Bytes& image, PeLayout& layout, uint32_t rawStart, uint32_t dataSize,
                   uint32_t settingsSize) {
  // dataSize is the raw size in the file; settingsSize becomes the mapped VirtualSize.
  AddSection(image, layout, kSectionName, kSectionCharacteristics, rawStart, dataSize,
             settingsSize);
}

DataDirectory GetDataDirectory(const Bytes& image, const PeLayout& layout, unsigned index) {
  // A directory beyond the count reads as zero address and size, whereas SetDataDirectory throws.
  if (index >= layout.dataDirectoryCount) return {};
  const unsigned char* entry = &image[layout.dataDirectories + 8 * index];
  return {Get32(entry), Get32(entry + 4)};
}

void SetDataDirectory(Bytes& image, const PeLayout& layout, unsigned index, DataDirectory entry) {
  if (index >= layout.dataDirectoryCount)
    throw Failure("the stub's optional header has no room for data directory " +
                  std::to_string(index));
  Set32(&image[layout.dataDirectories + 8 * index], entry.address);
  Set32(&image[layout.dataDirectories + 8 * index + 4], entry.size);
}

std::optional<size_t> FileOffsetOf(const Bytes& image, const PeLayout& layout, uint32_t address,
                                   uint32_t size) {
  for (unsigned i = 0; i < layout.sectionCount; ++i) {
    const unsigned char* section = SectionHeader(image, layout, i);
    const uint64_t start = Get32(section + 12), rawSize = Get32(section + 16);
    const uint64_t rawPointer = Get32(section + kRawPointerField);
    // Only the raw size counts, so an address in a section's zero-filled tail maps to no file
    // offset; 64-bit sums cannot wrap.
    if (address < start || uint64_t(address) + size > start + rawSize) continue;
    const uint64_t offset = rawPointer + (address - start);
    // The section's raw data may be cut short by the end of the file.
    if (offset + size > image.size()) return std::nullopt;
    return size_t(offset);
  }
  return std::nullopt;
}

}  // namespace mksfx
