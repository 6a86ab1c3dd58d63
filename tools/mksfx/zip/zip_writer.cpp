#include "tools/mksfx/zip/zip_writer.h"

namespace mksfx {
namespace {

const uint64_t kLargestOffset = 0xFFFFFFFF;

uint32_t FileOffset(uint64_t base, size_t at) {
  if (base + at > kLargestOffset)
    throw Failure(
        "the self-extractor would be larger than 4 GB, which ZIP without ZIP64 "
        "cannot address");
  return uint32_t(base + at);
}

uint16_t Length16(size_t length, const std::string& what) {
  if (length > 0xFFFF) throw Failure(what + " is longer than 65535 bytes");
  return uint16_t(length);
}

// The fields the local and the central header share, in the same order: from the version
// needed to extract to the name's length.
void PutSharedFields(Bytes& out, const ZipEntry& entry) {
  Put16(out, entry.versionNeeded);
  Put16(out, entry.flags);
  Put16(out, entry.method);
  Put16(out, entry.modTime);
  Put16(out, entry.modDate);
  Put32(out, entry.crc32);
  Put32(out, uint32_t(entry.compressedSize));
  Put32(out, uint32_t(entry.uncompressedSize));
  Put16(out, Length16(entry.name.size(), "an entry name"));
}

void PutLocalHeader(Bytes& out, const ZipEntry& entry) {
  Put32(out, kLocalHeaderSignature);
  PutSharedFields(out, entry);
  Put16(out, Length16(entry.localExtra.size(), "the extra field of '" + entry.name + "'"));
  PutBytes(out, entry.name);
  PutBytes(out, entry.localExtra);
}

void PutDescriptor(Bytes& out, const ZipEntry& entry) {
  Put32(out, kDescriptorSignature);
  Put32(out, entry.crc32);
  Put32(out, uint32_t(entry.compressedSize));
  Put32(out, uint32_t(entry.uncompressedSize));
}

void PutCentralHeader(Bytes& out, const ZipEntry& entry, uint32_t localOffset) {
  Put32(out, kCentralHeaderSignature);
  Put16(out, entry.versionMadeBy);
  PutSharedFields(out, entry);
  Put16(out, Length16(entry.centralExtra.size(), "the extra field of '" + entry.name + "'"));
  Put16(out, Length16(entry.comment.size(), "the comment of '" + entry.name + "'"));
  Put16(out, 0);  // disk number
  Put16(out, entry.internalAttributes);
  Put32(out, entry.externalAttributes);
  Put32(out, localOffset);
  PutBytes(out, entry.name);
  PutBytes(out, entry.centralExtra);
  PutBytes(out, entry.comment);
}

}  // namespace

WrittenZip WriteZip(const ZipArchive& archive, uint64_t base) {
  if (archive.entries.size() > 0xFFFF)
    throw Failure("the archive has " + std::to_string(archive.entries.size()) +
                  " entries; without ZIP64 at most 65535 fit");
  WrittenZip written;
  Bytes& out = written.bytes;
  std::vector<uint32_t> localOffsets;
  for (const ZipEntry& entry : archive.entries) {
    localOffsets.push_back(FileOffset(base, out.size()));
    PutLocalHeader(out, entry);
    PutBytes(out, entry.data);
    if (entry.flags & kFlagDescriptor) PutDescriptor(out, entry);
  }
  const uint32_t directoryOffset = FileOffset(base, out.size());
  for (size_t i = 0; i < archive.entries.size(); ++i)
    PutCentralHeader(out, archive.entries[i], localOffsets[i]);
  const uint32_t directorySize = FileOffset(base, out.size()) - directoryOffset;

  written.endRecordOffset = uint32_t(out.size());
  Put32(out, kEndRecordSignature);
  Put16(out, 0);  // this disk
  Put16(out, 0);  // disk of the central directory
  Put16(out, uint16_t(archive.entries.size()));
  Put16(out, uint16_t(archive.entries.size()));
  Put32(out, directorySize);
  Put32(out, directoryOffset);
  Put16(out, Length16(archive.comment.size(), "the archive comment"));
  PutBytes(out, archive.comment);
  FileOffset(base, out.size());
  return written;
}

}  // namespace mksfx
