// mksfx --check's reading of the resources (the tree, then the manifest, the icon group and
// the version texts it summarises) over arbitrary bytes. Whatever they hold, the summary must
// come back or fail with a Failure, in time and memory in proportion to the input.
//
// The input is a resource section: its virtual address (4 bytes, little-endian), then its
// bytes, which the fuzzer puts into a one-section PE32 image whose resource data directory
// covers them. The seeds are such sections taken from self-extractors mksfx built (the default
// resources; a 16x16 icon, --admin and version texts) and a small tree of two ids sharing
// their language directory.
#include "tools/mksfx/resources/program_resources.h"
#include "tools/mksfx/support/binary.h"

namespace {

using mksfx::Bytes;
using mksfx::Set16;
using mksfx::Set32;

const size_t kPeOffset = 64;
const size_t kOptionalHeader = kPeOffset + 24;
const size_t kOptionalSize = 224;  // PE32, with 16 data directories
const size_t kSectionTable = kOptionalHeader + kOptionalSize;
const uint32_t kHeadersSize = 0x200;
const unsigned kResourceDirectory = 2;

Bytes ImageAround(uint32_t address, const unsigned char* section, size_t size) {
  Bytes image(kHeadersSize, 0);
  image[0] = 'M';
  image[1] = 'Z';
  Set32(&image[60], kPeOffset);
  image[kPeOffset] = 'P';
  image[kPeOffset + 1] = 'E';
  Set16(&image[kPeOffset + 4], 0x014C);             // i386
  Set16(&image[kPeOffset + 6], 1);                  // one section
  Set16(&image[kPeOffset + 20], kOptionalSize);
  Set16(&image[kOptionalHeader], 0x010B);           // PE32
  Set32(&image[kOptionalHeader + 32], 0x1000);      // section alignment
  Set32(&image[kOptionalHeader + 36], 0x200);       // file alignment
  Set32(&image[kOptionalHeader + 60], kHeadersSize);
  Set32(&image[kOptionalHeader + 92], 16);          // data directories
  Set32(&image[kOptionalHeader + 96 + 8 * kResourceDirectory], address);
  Set32(&image[kOptionalHeader + 100 + 8 * kResourceDirectory], uint32_t(size));
  unsigned char* header = &image[kSectionTable];
  for (const char c : {'.', 'r', 's', 'r', 'c'}) *header++ = static_cast<unsigned char>(c);
  Set32(&image[kSectionTable + 8], uint32_t(size));  // virtual size
  Set32(&image[kSectionTable + 12], address);
  Set32(&image[kSectionTable + 16], uint32_t(size));  // raw size
  Set32(&image[kSectionTable + 20], kHeadersSize);   // raw data
  image.insert(image.end(), section, section + size);
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  if (size < 4) return 0;
  const Bytes image = ImageAround(mksfx::Get32(data), data + 4, size - 4);
  try {
    mksfx::SummariseResources(image);
  } catch (const mksfx::Failure&) {
    // A refusal in plain words is the other good outcome; anything else escapes and aborts.
  }
  return 0;
}
