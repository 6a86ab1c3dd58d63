// Finding the archive inside the file: the end record is searched backwards, since padding
// may follow it; the central directory is taken where the end record says, or, for archives
// with data in front whose offsets were not adjusted, just before the end record.
#include "tools/mksfx/zip/zip_reader.h"

namespace mksfx {
namespace {

const uint16_t kZip64ExtraId = 0x0001;
const uint32_t kZip64EndRecordSignature = 0x06064b50;
const size_t kZip64LocatorSize = 20;
const size_t kZip64EndRecordSize = 56;

struct EndRecord {
  size_t position = 0;
  uint32_t entries = 0;
  uint64_t directorySize = 0;
  uint64_t directoryOffset = 0;
  bool hasZip64Locator = false;
  std::string comment;
};

bool HasSignature(const Bytes& file, uint64_t at, uint32_t signature) {
  return at <= file.size() && file.size() - at >= 4 && Get32(&file[at]) == signature;
}

std::string Hex(uint64_t value) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value & 15]);
    value >>= 4;
  } while (value != 0);
  return "0x" + text;
}

// The last end record whose comment fits in the file.
EndRecord FindEndRecord(const Bytes& file) {
  if (file.size() < kEndRecordSize) throw Failure("the input is too short to be a ZIP archive");
  for (size_t at = file.size() - kEndRecordSize + 1; at-- > 0;) {
    if (Get32(&file[at]) != kEndRecordSignature) continue;
    const unsigned char* record = &file[at];
    const uint16_t commentLength = Get16(record + 20);
    if (file.size() - at - kEndRecordSize < commentLength) continue;
    if (Get16(record + 4) != 0 || Get16(record + 6) != 0 || Get16(record + 8) != Get16(record + 10))
      throw Failure("the archive is split over several disks or files; join it into one first");
    EndRecord end;
    end.position = at;
    end.entries = Get16(record + 10);
    end.directorySize = Get32(record + 12);
    end.directoryOffset = Get32(record + 16);
    end.comment.assign(reinterpret_cast<const char*>(record + kEndRecordSize), commentLength);
    end.hasZip64Locator =
        at >= kZip64LocatorSize && Get32(&file[at - kZip64LocatorSize]) == kZip64LocatorSignature;
    if (end.hasZip64Locator && (end.entries == 0xFFFF || end.directorySize == 0xFFFFFFFF ||
                                end.directoryOffset == 0xFFFFFFFF))
      throw Failure(
          "the archive needs ZIP64 records (more than 65535 entries or more than "
          "4 GB); a self-extractor cannot hold it");
    return end;
  }
  throw Failure("the input is not a ZIP archive (no end of central directory record)");
}

// Where the central directory really starts, allowing for data in front of the archive.
size_t LocateDirectory(const Bytes& file, const EndRecord& end) {
  if (end.entries == 0) return end.position;
  if (HasSignature(file, end.directoryOffset, kCentralHeaderSignature))
    return size_t(end.directoryOffset);
  uint64_t directoryEnd = end.position;
  if (end.hasZip64Locator && end.position >= kZip64LocatorSize + kZip64EndRecordSize &&
      HasSignature(file, end.position - kZip64LocatorSize - kZip64EndRecordSize,
                   kZip64EndRecordSignature))
    directoryEnd = end.position - kZip64LocatorSize - kZip64EndRecordSize;
  if (directoryEnd >= end.directorySize &&
      HasSignature(file, directoryEnd - end.directorySize, kCentralHeaderSignature))
    return size_t(directoryEnd - end.directorySize);
  throw Failure("the archive is damaged: no central directory at offset " +
                Hex(end.directoryOffset));
}

// Removes the ZIP64 field from an extra block made of well-formed (id, length) fields;
// other blocks are kept untouched. Returns whether a field was removed.
bool DropZip64Field(Bytes& extra) {
  Bytes kept;
  bool dropped = false;
  for (size_t at = 0; at < extra.size();) {
    if (extra.size() - at < 4) return false;
    const size_t length = Get16(&extra[at + 2]);
    if (extra.size() - at - 4 < length) return false;
    if (Get16(&extra[at]) == kZip64ExtraId)
      dropped = true;
    else
      kept.insert(kept.end(), extra.begin() + at, extra.begin() + at + 4 + length);
    at += 4 + length;
  }
  if (dropped) extra.swap(kept);
  return dropped;
}

// Replaces saturated 32-bit fields by the 64-bit values of the ZIP64 extra field, which
// lists only the saturated ones, in this order.
void ApplyZip64Field(const Bytes& extra, ZipEntry& entry, uint64_t& localOffset) {
  uint64_t* fields[3] = {nullptr, nullptr, nullptr};
  int count = 0;
  if (entry.uncompressedSize == 0xFFFFFFFF) fields[count++] = &entry.uncompressedSize;
  if (entry.compressedSize == 0xFFFFFFFF) fields[count++] = &entry.compressedSize;
  if (localOffset == 0xFFFFFFFF) fields[count++] = &localOffset;
  if (count == 0) return;
  for (size_t at = 0; at + 4 <= extra.size();) {
    const size_t length = Get16(&extra[at + 2]);
    if (Get16(&extra[at]) == kZip64ExtraId) {
      if (length < size_t(count) * 8 || extra.size() - at - 4 < length) break;
      for (int i = 0; i < count; ++i) *fields[i] = Get64(&extra[at + 4 + 8 * i]);
      return;
    }
    at += 4 + length;
  }
  throw Failure("entry '" + entry.name + "': the archive is damaged (ZIP64 sizes missing)");
}

// Reads one central header at `at` and the entry's local header and data; returns the
// position of the next central header.
size_t ReadEntry(const Bytes& file, size_t at, int64_t shift, ZipEntry& entry) {
  if (!HasSignature(file, at, kCentralHeaderSignature) || file.size() - at < kCentralHeaderSize)
    throw Failure("the archive is damaged: no central directory entry at offset " + Hex(at));
  const unsigned char* header = &file[at];
  const size_t nameLength = Get16(header + 28), extraLength = Get16(header + 30),
               commentLength = Get16(header + 32);
  if (file.size() - at - kCentralHeaderSize < nameLength + extraLength + commentLength)
    throw Failure("the archive is damaged: its central directory is cut short");
  const unsigned char* variable = header + kCentralHeaderSize;
  entry.name.assign(reinterpret_cast<const char*>(variable), nameLength);
  entry.centralExtra.assign(variable + nameLength, variable + nameLength + extraLength);
  entry.comment.assign(reinterpret_cast<const char*>(variable + nameLength + extraLength),
                       commentLength);
  entry.versionMadeBy = Get16(header + 4);
  entry.versionNeeded = Get16(header + 6);
  entry.flags = Get16(header + 8);
  entry.method = Get16(header + 10);
  entry.crc32 = Get32(header + 16);
  entry.compressedSize = Get32(header + 20);
  entry.uncompressedSize = Get32(header + 24);
  entry.internalAttributes = Get16(header + 36);
  entry.externalAttributes = Get32(header + 38);
  uint64_t localOffset = Get32(header + 42);
  ApplyZip64Field(entry.centralExtra, entry, localOffset);

  const uint64_t local = localOffset + shift;
  if (!HasSignature(file, local, kLocalHeaderSignature) || file.size() - local < kLocalHeaderSize)
    throw Failure("entry '" + entry.name + "': the archive is damaged (no local header at " +
                  Hex(local) + ")");
  const unsigned char* localHeader = &file[local];
  // The check byte of an encrypted bit-3 entry comes from the local header's time.
  entry.modTime = Get16(localHeader + 10);
  entry.modDate = Get16(localHeader + 12);
  const size_t localName = Get16(localHeader + 26), localExtra = Get16(localHeader + 28);
  const uint64_t dataStart = local + kLocalHeaderSize + localName + localExtra;
  if (dataStart > file.size() || file.size() - dataStart < entry.compressedSize)
    throw Failure("entry '" + entry.name +
                  "': the archive is damaged (its data runs past the end)");
  entry.localExtra.assign(localHeader + kLocalHeaderSize + localName,
                          localHeader + kLocalHeaderSize + localName + localExtra);
  entry.data.assign(file.begin() + dataStart, file.begin() + dataStart + entry.compressedSize);

  const bool droppedLocal = DropZip64Field(entry.localExtra);
  const bool droppedCentral = DropZip64Field(entry.centralExtra);
  if ((droppedLocal || droppedCentral) && entry.versionNeeded == 45) entry.versionNeeded = 20;
  return at + kCentralHeaderSize + nameLength + extraLength + commentLength;
}

}  // namespace

ZipArchive ReadZip(const Bytes& file) {
  const EndRecord end = FindEndRecord(file);
  const size_t directory = LocateDirectory(file, end);
  const int64_t shift = int64_t(directory) - int64_t(end.directoryOffset);
  ZipArchive archive;
  archive.comment = end.comment;
  archive.entries.resize(end.entries);
  size_t at = directory;
  for (ZipEntry& entry : archive.entries) at = ReadEntry(file, at, shift, entry);
  return archive;
}

}  // namespace mksfx
