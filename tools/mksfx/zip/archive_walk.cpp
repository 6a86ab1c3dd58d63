// The walk stops at the first record the stub would stop at; entry problems that the stub
// would only meet when extracting (bad method, bad CRC) are collected and the walk goes on.
#include "tools/mksfx/zip/archive_walk.h"

#include <zlib.h>

#include "tools/mksfx/zip/entry_rules.h"
#include "tools/mksfx/zip/name_clashes.h"
#include "tools/mksfx/zip/zip_entry.h"

namespace mksfx {

using sfxtools::CodePage;

namespace {

const uint32_t kTemporarySpanMarker = 0x30304b50;  // "PK00", passed over by the stub

std::string At(size_t offset) { return " at offset " + std::to_string(offset); }

// The CRC-32 and length of an unencrypted entry's data once decoded; false when the
// Deflate stream is broken or does not end with the data.
bool DecodedCrc(const unsigned char* data, uint32_t size, uint16_t method, uint32_t& crc,
                uint64_t& length) {
  crc = 0;
  length = 0;
  // Stored data is its own decoded form: the CRC covers the raw bytes and the length is the stored
  // size.
  if (method == kStored) {
    crc = uint32_t(crc32(0, data, size));
    length = size;
    return true;
  }
  z_stream stream{};
  // A negative window size makes zlib read raw Deflate, with no zlib header or trailer, as ZIP
  // stores it, using a 32 KiB window.
  if (inflateInit2(&stream, -15) != Z_OK) return false;
  stream.next_in = const_cast<unsigned char*>(data);
  stream.avail_in = size;
  unsigned char piece[65536];
  int result = Z_OK;
  // Output goes through one 64 KiB buffer, and each piece updates the CRC and length before it is
  // overwritten; Z_OK goes on, while Z_STREAM_END or any error ends the loop.
  while (result == Z_OK) {
    stream.next_out = piece;
    stream.avail_out = sizeof piece;
    result = inflate(&stream, Z_NO_FLUSH);
    const size_t produced = sizeof piece - stream.avail_out;
    crc = uint32_t(crc32(crc, piece, uInt(produced)));
    length += produced;
    // Input used up before the stream's end means the data is cut; the result stays Z_BUF_ERROR,
    // so the answer is false.
    if (result == Z_BUF_ERROR && stream.avail_in == 0) break;
  }
  inflateEnd(&stream);
  // inflateEnd runs on every path once inflateInit2 has succeeded.
  return result == Z_STREAM_END;
}

void CheckEntryData(const unsigned char* data, const WalkedEntry& entry, uint32_t crc,
                    const std::string& label, std::vector<std::string>& problems) {
  uint32_t actualCrc = 0;
  uint64_t actualLength = 0;
  // The CRC comes from the local header; a damaged stream is reported instead of a mismatch.
  if (!DecodedCrc(data, entry.compressedSize, entry.method, actualCrc, actualLength))
    problems.push_back(label + "its Deflate data is damaged");
  else if (actualCrc != crc || actualLength != entry.uncompressedSize)
    problems.push_back(label + "its data does not match the CRC and size of its local header");
}

class Walker {
 public:
  Walker(const Bytes& image, const CodePage* page, ArchiveWalk& walk)
      : image_(image), page_(page), walk_(walk) {}

  // Reads one record per turn from the ZIP start on; each handler moves at_ past its record or
  // stops the walk, and only an end record or a stop ends the loop.
  void Run(size_t at) {
    at_ = at;
    while (true) {
      if (!Has(4)) {
        Stop("the archive ends without an end record" + At(at_));
        return;
      }
      const uint32_t signature = Get32(&image_[at_]);
      const size_t recordStart = at_;
      // at_ moves past the signature before the handler runs, so field offsets in the handlers
      // count from just after it.
      at_ += 4;
      if (signature == kLocalHeaderSignature) {
        if (!LocalEntry(recordStart)) return;
      } else if (signature == kCentralHeaderSignature) {
        if (!CentralHeader(recordStart)) return;
      } else if (signature == kEndRecordSignature) {
        // The end record's 18 bytes after its signature must be present; the walk ends here either
        // way.
        if (!Has(18)) Stop("the end record is cut short" + At(recordStart));
        return;
      } else if (signature != kTemporarySpanMarker) {
        Stop("no ZIP record" + At(recordStart));
        return;
      }
    }
  }

 private:
  // Checks at_ <= size first because at_ can jump past the end over an extra field or a
  // descriptor, so size - at_ cannot wrap. Example: size 100 and at_ 120 give false.
  bool Has(uint64_t count) const { return at_ <= image_.size() && image_.size() - at_ >= count; }
  // Records why the stub's walk would stop here; answers false so callers can return it.
  bool Stop(const std::string& problem) {
    walk_.problems.push_back(problem);
    return false;
  }

  bool LocalEntry(size_t recordStart) {
    // 26 bytes is the fixed part of a local header after its signature.
    if (!Has(26)) return Stop("a local header is cut short" + At(recordStart));
    const unsigned char* header = &image_[at_];
    WalkedEntry entry;
    entry.offset = recordStart;
    entry.flags = Get16(header + 2);
    entry.method = Get16(header + 4);
    const uint32_t crc = Get32(header + 10);
    entry.compressedSize = Get32(header + 14);
    entry.uncompressedSize = Get32(header + 18);
    const uint16_t nameLength = Get16(header + 22), extraLength = Get16(header + 24);
    at_ += 26;
    if (nameLength > kMaxNameLength) return Stop("a name longer than " + std::to_string(kMaxNameLength) + " bytes" + At(recordStart));
    if (!Has(nameLength)) return Stop("a name is cut short" + At(recordStart));
    const std::string stored(reinterpret_cast<const char*>(&image_[at_]), nameLength);
    // The stub's copy of a name ends at its first NUL: what it takes for a folder, and so what
    // it skips, follows from that name, not from the stored one.
    entry.name = stored.substr(0, stored.find('\0'));
    // The extra field is skipped unchecked; the Has check on the data below catches a jump past
    // the end.
    at_ += uint64_t(nameLength) + extraLength;

    ZipEntry asSeen;
    asSeen.name = entry.name;
    asSeen.flags = entry.flags;
    asSeen.method = entry.method;
    asSeen.compressedSize = entry.compressedSize;
    asSeen.uncompressedSize = entry.uncompressedSize;
    ZipEntry asStored = asSeen;
    asStored.name = stored;
    // The rules see the stored name with any NUL, while the folder test below uses the cut name.
    const std::string refusal = RefusalReason(asStored, page_);
    const std::string label = "entry '" + ShownName(stored, entry.flags, page_) + "': ";
    if (!refusal.empty()) walk_.problems.push_back(label + refusal);

    const bool folder = asSeen.IsFolder();
    // A folder with a nonzero uncompressed size moves on by no data bytes, any other entry by its
    // compressed size. Example: folder 'a/' with compressed size 10 and uncompressed size 5 skips
    // 0 bytes, so its next record is read right after its extra field.
    const uint64_t skipped = folder && entry.uncompressedSize != 0 ? 0 : entry.compressedSize;
    if (!Has(skipped)) return Stop(label + "its data runs past the end");
    // Data is decoded only for files that are not refused, not encrypted and not empty.
    if (!folder && refusal.empty() && !asSeen.IsEncrypted() && entry.compressedSize > 0)
      CheckEntryData(&image_[at_], entry, crc, label, walk_.problems);
    at_ += skipped;
    // A data descriptor after the data adds kDescriptorSize, checked only when the next record is
    // read.
    if (entry.flags & kFlagDescriptor) at_ += kDescriptorSize;
    // Folders count too, by their uncompressed size.
    walk_.totalSize += entry.uncompressedSize;
    walk_.entries.push_back(entry);
    return true;
  }

  bool CentralHeader(size_t recordStart) {
    // 42 bytes is the fixed part of a central directory entry after its signature; only the three
    // lengths are read, to skip the name, extra field and comment.
    if (!Has(42)) return Stop("a central directory entry is cut short" + At(recordStart));
    const unsigned char* header = &image_[at_];
    const uint16_t nameLength = Get16(header + 24), extraLength = Get16(header + 26),
                   commentLength = Get16(header + 28);
    if (nameLength > kMaxNameLength) return Stop("a name longer than " + std::to_string(kMaxNameLength) + " bytes" + At(recordStart));
    at_ += 42 + uint64_t(nameLength) + extraLength + commentLength;
    return true;
  }

  const Bytes& image_;
  const CodePage* page_;
  ArchiveWalk& walk_;
  uint64_t at_ = 0;
};

}  // namespace

// Clashes are checked on the cut names of all walked entries after the walk, so their problems
// follow the walk's own.
ArchiveWalk WalkLikeStub(const Bytes& image, uint32_t zipStart, const CodePage* page) {
  ArchiveWalk walk;
  Walker(image, page, walk).Run(zipStart);
  std::vector<EntryName> names;
  for (const WalkedEntry& entry : walk.entries) names.push_back({entry.name, entry.flags});
  for (const std::string& clash : NameClashes(names, page)) walk.problems.push_back(clash);
  return walk;
}

}  // namespace mksfx
