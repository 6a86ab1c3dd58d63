// Field offsets are those of the published PE/COFF format, counted from the PE signature.
#include "tools/mksfx/pe_image.h"

#include <algorithm>
#include <cstring>

namespace mksfx {

// Compared with memcmp over exactly these 8 bytes, the full width of a section header's name
// field, so a name that fills the field needs no terminator.
const char kSectionName[8] = {'_', 't', 'a', 'r', 'n', 'i', 'x', '_'};

namespace {

const uint16_t kMachineI386 = 0x014C;
const uint16_t kMachineX86_64 = 0x8664;
const uint16_t kPe32Magic = 0x010B;
const uint16_t kPe32PlusMagic = 0x020B;
const size_t kSectionHeaderSize = 40;
// 24 = the 4-byte PE signature plus the 20-byte file header, so the optional header's fields below
// are counted from here.
const size_t kOptionalHeader = 24;  // after the signature and the file header

// From the PE signature.
const size_t kSectionCountField = 6;
// SizeOfOptionalHeader, at byte 16 of the file header, which itself starts 4 bytes after the
// signature.
const size_t kOptionalSizeField = 20;
const size_t kInitializedDataField = kOptionalHeader + 8;
const size_t kSectionAlignmentField = kOptionalHeader + 32;
const size_t kFileAlignmentField = kOptionalHeader + 36;
const size_t kSizeOfImageField = kOptionalHeader + 56;
const size_t kSizeOfHeadersField = kOptionalHeader + 60;
const size_t kCheckSumField = kOptionalHeader + 64;
// Up to the data directory count; PE32+ has no base of data but 64-bit stack and heap sizes.
const size_t kSmallestOptionalHeader = 96;
const size_t kSmallestOptionalHeader64 = 112;

// Clearing the lowest set bit leaves zero only for a power of two: 512 & 511 = 0, but 768 & 767 =
// 512; zero is ruled out on its own.
bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

}  // namespace

PeLayout ReadPeLayout(const Bytes& image) {
  // 64 bytes at least, so that e_lfanew, the 4 bytes at offset 60, can be read.
  if (image.size() < 64 || image[0] != 'M' || image[1] != 'Z')
    throw Failure("the stub is not a Windows executable (no MZ header)");
  PeLayout layout;
  layout.peOffset = Get32(&image[60]);
  // The offset is checked against the size first, so the subtraction cannot wrap; then
  // kPeHeadersSize bytes must follow the signature, which covers every field read below.
  if (layout.peOffset > image.size() || image.size() - layout.peOffset < kPeHeadersSize ||
      std::memcmp(&image[layout.peOffset], "PE\0\0", 4) != 0)
    throw Failure("the stub is not a PE executable (no PE signature)");
  const unsigned char* pe = &image[layout.peOffset];
  // The machine is the first field of the file header, the magic the first of the optional header;
  // only i386 with PE32 or x86-64 with PE32+ pass, so a mixed pair such as i386 with PE32+ fails.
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
  // The table follows the optional header at whatever length it declares: for e_lfanew 0x80 and
  // the usual 224-byte PE32 header, 0x80 + 24 + 224 = 0x178.
  layout.sectionTable = layout.peOffset + kOptionalHeader + optionalSize;
  layout.sectionAlignment = Get32(pe + kSectionAlignmentField);
  layout.fileAlignment = Get32(pe + kFileAlignmentField);
  layout.sizeOfHeaders = Get32(pe + kSizeOfHeadersField);
  layout.entryPoint = Get32(pe + kEntryPointInPeHeaders);
  if (!IsPowerOfTwo(layout.fileAlignment) || !IsPowerOfTwo(layout.sectionAlignment))
    throw Failure("the stub's section or file alignment is not a power of two");
  // At most 65535 headers of 40 bytes, so the product cannot overflow; every later read of the
  // table stays inside the file.
  if (layout.sectionTable + kSectionHeaderSize * layout.sectionCount > image.size())
    throw Failure("the stub's section table runs past the end of the file");
  return layout;
}

const char* ArchitectureName(const PeLayout& layout) {
  return layout.is64Bit ? "PE32+, x86-64 (64-bit Windows)" : "PE32, i386 (32-bit Windows)";
}

bool HasSfxSection(const Bytes& image, const PeLayout& layout) {
  for (unsigned i = 0; i < layout.sectionCount; ++i)
    if (std::memcmp(&image[layout.sectionTable + kSectionHeaderSize * i], kSectionName, 8) == 0)
      return true;
  return false;
}

void AddSfxSection(Bytes& image, const PeLayout& layout, uint32_t rawStart, uint32_t dataSize) {
  // The new header goes after the last one, into the zero fill before the first section.
  const size_t header = layout.sectionTable + kSectionHeaderSize * layout.sectionCount;
  // The highest end of any section, starting from the headers rounded up; each section counts by
  // the larger of its virtual and raw sizes, in 64 bits so that address plus size cannot wrap.
  // With headers 0x400 and alignment 0x1000 the start is 0x1000; a section at 0x1000 of 0x2345
  // bytes lifts it to 0x3345.
  uint64_t virtualEnd = AlignUp(layout.sizeOfHeaders, layout.sectionAlignment);
  size_t firstRawData = layout.sizeOfHeaders;
  for (unsigned i = 0; i < layout.sectionCount; ++i) {
    const unsigned char* section = &image[layout.sectionTable + kSectionHeaderSize * i];
    const uint32_t virtualSize = Get32(section + 8), virtualAddress = Get32(section + 12);
    const uint32_t rawSize = Get32(section + 16), rawPointer = Get32(section + 20);
    virtualEnd = std::max(virtualEnd, uint64_t(virtualAddress) + std::max(virtualSize, rawSize));
    // A section without raw data has no file bytes, so its pointer does not bound the room left
    // for headers.
    if (rawSize > 0) firstRawData = std::min<size_t>(firstRawData, rawPointer);
  }
  // The new header must end before the first section's bytes and land on zeros, so no data or
  // existing header is overwritten.
  const bool roomLeft = header + kSectionHeaderSize <= firstRawData &&
                        std::all_of(&image[header], &image[header] + kSectionHeaderSize,
                                    [](unsigned char byte) { return byte == 0; });
  if (!roomLeft) throw Failure("the stub's headers have no room for another section");

  // Continuing the example above, 0x3345 rounds up to 0x4000.
  const uint64_t virtualAddress = AlignUp(virtualEnd, layout.sectionAlignment);
  // SizeOfRawData is dataSize rounded up to the file alignment: 0x1234 with alignment 0x200 gives
  // 0x1400.
  const uint64_t rawSize = AlignUp(dataSize, layout.fileAlignment);
  // SizeOfImage covers the new section: 0x4000 + 0x1234 = 0x5234, rounded up to 0x6000.
  const uint64_t imageSize = AlignUp(virtualAddress + dataSize, layout.sectionAlignment);
  // SizeOfImage is a 32-bit field.
  if (imageSize > 0xFFFFFFFF) throw Failure("the self-extractor would be too large to load");

  unsigned char* section = &image[header];
  std::memcpy(section, kSectionName, 8);
  // The virtual size is the exact data length; bytes 24 to 35 (relocation and line-number fields)
  // stay zero, as checked above.
  Set32(section + 8, dataSize);
  Set32(section + 12, uint32_t(virtualAddress));
  Set32(section + 16, uint32_t(rawSize));
  Set32(section + 20, rawStart);
  Set32(section + 36, kSectionCharacteristics);

  unsigned char* pe = &image[layout.peOffset];
  Set16(pe + kSectionCountField, uint16_t(layout.sectionCount + 1));
  // SizeOfInitializedData grows by the new section's raw size.
  Set32(pe + kInitializedDataField, Get32(pe + kInitializedDataField) + uint32_t(rawSize));
  Set32(pe + kSizeOfImageField, uint32_t(imageSize));
  Set32(pe + kCheckSumField, 0);
}

}  // namespace mksfx
