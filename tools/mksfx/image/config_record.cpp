/*
 * Finds, reads and writes the SfxConfig record inside a stub image by byte copy, and computes the
 * CRC the stub checks. StoreConfigWithCrc writes the record, computes the CRC over the image as it
 * then stands, and writes the record again with the CRC. ComputeStubCrc works on a copy in which
 * four bytes after the magic are zeroed, so their value does not change the sum.
 */
#include "tools/mksfx/image/config_record.h"

#include <algorithm>
#include <cstring>

#include "base/image_format.h"
#include "tools/mksfx/pe/pe_image.h"

namespace mksfx {

const unsigned char kConfigMagic[8] = {'K', 'V', 'Q', 0x01, 's', 'f', 'x', 0x02};

std::optional<size_t> FindConfig(const Bytes& image, size_t limit) {
  limit = std::min(limit, image.size());
  if (limit < sizeof(SfxConfig)) return std::nullopt;
  // A match must lie wholly before end, so its last possible start is limit - sizeof(SfxConfig).
  // With limit 100 and a 40-byte record, end is 68 and the last start is 60.
  const auto end = image.begin() + (limit - sizeof(SfxConfig) + sizeof kConfigMagic);
  const auto found =
      std::search(image.begin(), end, std::begin(kConfigMagic), std::end(kConfigMagic));
  if (found == end) return std::nullopt;
  return size_t(found - image.begin());
}

SfxConfig LoadConfig(const Bytes& image, size_t record) {
  SfxConfig config;
  // The offset may be unaligned, so the record is copied bytewise; the caller must give an offset
  // whose whole record lies in the image.
  std::memcpy(&config, &image[record], sizeof config);
  return config;
}

void StoreConfig(Bytes& image, size_t record, const SfxConfig& config) {
  std::memcpy(&image[record], &config, sizeof config);
}

std::optional<uint32_t> ComputeStubCrc(const Bytes& image, uint32_t zipStart, uint32_t flags,
                                       std::string& problem) {
  if (zipStart < kDosHeaderSize || zipStart > image.size()) {
    problem = "zipStart (" + std::to_string(zipStart) +
              ") does not lie between the DOS header "
              "and the end of the file";
    return std::nullopt;
  }
  // The stub searches the whole region for the magic, so a record it finds must lie there;
  // the field after the magic is zeroed as far as it lies inside the region.
  Bytes region(image.begin(), image.begin() + zipStart);
  const auto magic =
      std::search(region.begin(), region.end(), std::begin(kConfigMagic), std::end(kConfigMagic));
  if (magic == region.end()) {
    problem = "the configuration record's magic does not occur before zipStart";
    return std::nullopt;
  }
  // Only bytes inside the region are zeroed: a magic found 10 bytes before zipStart has 2 field
  // bytes zeroed.
  std::fill(magic + 8, magic + std::min<ptrdiff_t>(12, region.end() - magic), 0);
  size_t start = 0;
  if (flags & SFX_CRC_AFTER_PE_HEADERS) {
    // Offset 60 holds e_lfanew, and checking starts after the PE headers that follow it.
    start = size_t(Get32(&region[60])) + kPeHeadersSize;
    if (start > region.size()) {
      problem = "the PE headers end after zipStart";
      return std::nullopt;
    }
  }
  return Crc32(region.data() + start, region.size() - start);
}

void StoreConfigWithCrc(Bytes& image, size_t record, SfxConfig& config) {
  // The record is stored before the CRC is computed so that the sum covers its other fields as
  // they will finally stand.
  config.stubCrc = 0;
  StoreConfig(image, record, config);
  std::string problem;
  const std::optional<uint32_t> crc = ComputeStubCrc(image, config.zipStart, config.flags, problem);
  if (!crc) throw Failure("cannot compute the stub CRC: " + problem);
  config.stubCrc = *crc;
  StoreConfig(image, record, config);
}

}  // namespace mksfx
