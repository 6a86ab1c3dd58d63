/*
 * Parses disk sizes from the command line, checks that the span options go together, and finds
 * where one disk may end and the next begin. RegionWalker steps through the archive's records from
 * the first one and collects the byte ranges that must stay on one disk. RegionCut and LatestCut
 * then move a proposed cut back until no range straddles it, which ChooseCuts repeats disk by
 * disk.
 */
#include "tools/mksfx/span/span_layout.h"

#include <cctype>

#include "tools/mksfx/zip/zip_entry.h"

namespace mksfx {
namespace {

struct FloppyFormat {
  unsigned kb;
  const char* names[2];  // as a user writes them
  uint64_t freeBytes;    // after a FAT12 format (boot sector, two FATs, root folder)
  uint32_t cluster;
};

// What a freshly formatted disk of each size offers to files (mformat and DOS FORMAT agree).
const FloppyFormat kFloppies[] = {
    {360, {"360k", "0.36M"}, 362496, 1024},     {720, {"720k", "0.72M"}, 730112, 1024},
    {1200, {"1200k", "1.2M"}, 1213952, 512},    {1440, {"1440k", "1.44M"}, 1457664, 512},
    {2880, {"2880k", "2.88M"}, 2931712, 1024},
};

const char kSizeHelp[] =
    "a floppy size (360k, 720k, 1.2M, 1.44M or 1440k, 2.88M or 2880k) or a number of bytes, "
    "optionally with k or M";

// Each char goes through unsigned char because tolower is undefined for negative values other than
// EOF.
std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Walks the records from `first` as the stub does, collecting the regions.
class RegionWalker {
 public:
  explicit RegionWalker(const Bytes& stream) : stream_(stream) {}

  // Each branch moves `at` past one record; only the end record stops the loop, so an archive
  // without one ends in the "ends inside" or "no ZIP record" failure.
  std::vector<Region> Walk(uint64_t at) {
    while (true) {
      Need(at, 4, "a record signature");
      const uint32_t signature = Get32(&stream_[at]);
      if (signature == kLocalHeaderSignature) {
        at = LocalEntry(at);
      } else if (signature == kCentralHeaderSignature) {
        Need(at, kCentralHeaderSize, "a central directory entry");
        const unsigned char* header = &stream_[at];
        // Only the central header's signature is kept whole, so the rest of the header may cross a
        // disk boundary.
        Keep(at, 4, "a central directory signature");
        // The name, extra and comment lengths sit at offsets 28, 30 and 32; the uint64_t cast
        // makes the sum 64-bit.
        at += kCentralHeaderSize + uint64_t(Get16(header + 28)) + Get16(header + 30) +
              Get16(header + 32);
      } else if (signature == kEndRecordSignature) {
        Need(at, kEndRecordSize, "the end record");
        // The end record's comment length sits at offset 20, so the kept region runs to the end of
        // the comment.
        Keep(at, kEndRecordSize + Get16(&stream_[at + 20]), "the end record");
        return regions_;
      } else {
        throw Failure("the archive holds no ZIP record at offset " + std::to_string(at));
      }
    }
  }

 private:
  // Keeps the header with its name and extra field, then skips the entry's data by the size at
  // offset 18 without keeping it, so a cut may fall inside the data.
  uint64_t LocalEntry(uint64_t at) {
    Need(at, kLocalHeaderSize, "a local header");
    const unsigned char* header = &stream_[at];
    const uint16_t flags = Get16(header + 6);
    const uint64_t nameLength = Get16(header + 26), extraLength = Get16(header + 28);
    Need(at, kLocalHeaderSize + nameLength, "a local header");
    const std::string name(reinterpret_cast<const char*>(header + kLocalHeaderSize), nameLength);
    const uint64_t headerSize = kLocalHeaderSize + nameLength + extraLength;
    Keep(at, headerSize, "the local header of '" + name + "'");
    at += headerSize + Get32(header + 18);
    if (flags & kFlagDescriptor) {
      Keep(at, kDescriptorSize, "the data descriptor of '" + name + "'");
      at += kDescriptorSize;
    }
    return at;
  }

  void Need(uint64_t at, uint64_t count, const char* what) const {
    // Tests the bytes left rather than at + count, so a huge count cannot overflow; at == size
    // leaves 0 bytes, and any count above 0 throws.
    if (at > stream_.size() || stream_.size() - at < count)
      throw Failure(std::string("the archive ends inside ") + what);
  }
  void Keep(uint64_t at, uint64_t count, const std::string& what) {
    regions_.push_back({at, at + count, what});
  }

  const Bytes& stream_;
  std::vector<Region> regions_;
};

}  // namespace

std::string DiskSize::Describe() const {
  // floppyKb 0 marks a size given in bytes, which has no format name.
  if (floppyKb == 0) return std::to_string(bytes) + " bytes";
  const std::string name = floppyKb == 1200   ? "1.2 MB"
                           : floppyKb == 1440 ? "1.44 MB"
                           : floppyKb == 2880 ? "2.88 MB"
                                              : std::to_string(floppyKb) + " KB";
  return name + " floppy, " + std::to_string(bytes) + " bytes free";
}

DiskSize ParseDiskSize(const std::string& option, const std::string& text) {
  const std::string lower = Lower(text);
  for (const FloppyFormat& floppy : kFloppies) {
    // names[0] is already lower case; names[1] is lowered so "1.44M" and "1.44m" both match the
    // 1440 entry.
    if (lower == floppy.names[0] || lower == Lower(floppy.names[1])) {
      DiskSize size;
      size.bytes = floppy.freeBytes;
      size.cluster = floppy.cluster;
      size.floppyKb = floppy.kb;
      return size;
    }
  }
  const size_t digits = lower.find_first_not_of("0123456789");
  const std::string number = lower.substr(0, digits), unit = digits == std::string::npos ? "" : lower.substr(digits);
  // "64k" splits into "64" and "k", giving 65536 bytes; "1.5M" leaves the unit ".5m", whose scale
  // 0 is refused.
  const uint64_t scale = unit.empty() ? 1 : unit == "k" ? 1024 : unit == "m" ? 1048576 : 0;
  // At most 12 digits times 1048576 stays below 2^64, so neither stoull nor the product overflows.
  if (number.empty() || number.size() > 12 || scale == 0)
    throw Failure(option + " takes " + kSizeHelp + ", not '" + text + "'");
  DiskSize size;
  size.bytes = std::stoull(number) * scale;
  return size;
}

void CheckSpanChoices(const SpanChoices& choices) {
  if (!choices.disk) {
    if (choices.firstDisk || choices.zipNaming || choices.diskImages)
      throw Failure("--first-disk, --span-zip and --disk-images go with --span SIZE");
    return;
  }
  if (!choices.diskImages) return;
  if (choices.disk->floppyKb == 0)
    throw Failure("--disk-images writes floppy images: give --span as a floppy size (360k, "
                  "720k, 1.2M, 1.44M or 2.88M)");
  if (choices.firstDisk && choices.firstDisk->bytes > choices.disk->bytes)
    throw Failure("--first-disk is larger than the floppy of --span, which disk 1's image has");
}

std::vector<Region> RegionsToKeepWhole(const Bytes& stream, uint64_t first) {
  return RegionWalker(stream).Walk(first);
}

// The test is strict, so a cut exactly at a region's start or end does not split it.
const Region* RegionCut(const std::vector<Region>& regions, uint64_t cut) {
  for (const Region& region : regions)
    if (region.start < cut && cut < region.end) return &region;
  return nullptr;
}

uint64_t LatestCut(const std::vector<Region>& regions, uint64_t from, uint64_t limit) {
  uint64_t cut = limit;
  // Moving the cut back to a region's start can land it inside an earlier region (a signature
  // inside its header), so look again until it lands clear.
  while (cut > from) {
    const Region* region = RegionCut(regions, cut);
    if (region == nullptr) return cut;
    cut = region->start;
  }
  // Every candidate fell inside a region, and ChooseCuts reports returning `from` as a region too
  // big for the disk.
  return from;
}

}  // namespace mksfx
