// One archive as mksfx holds it between reading and writing: the entries with their true
// CRC and sizes, whatever the producer's local headers said, and the archive comment.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/image_format.h"
#include "tools/mksfx/support/binary.h"

namespace mksfx {

enum ZipFlagBits : uint16_t {
  kFlagEncrypted = 0x0001,
  kFlagDescriptor = 0x0008,  // CRC and sizes follow the data
  kFlagStrongEncryption = 0x0040,
  kFlagUtf8 = 0x0800,  // the name and comment are UTF-8
  kFlagMaskedHeaders = 0x2000,  // central directory encryption: local values are masked
};

enum ZipMethod : uint16_t { kStored = 0, kDeflated = 8 };

const uint32_t kLocalHeaderSignature = 0x04034b50;
const uint32_t kCentralHeaderSignature = 0x02014b50;
const uint32_t kEndRecordSignature = 0x06054b50;
const uint32_t kDescriptorSignature = 0x08074b50;
const uint32_t kZip64LocatorSignature = 0x07064b50;

const size_t kLocalHeaderSize = 30;
const size_t kCentralHeaderSize = 46;
const size_t kEndRecordSize = 22;
const size_t kDescriptorSize = 16;  // the only descriptor length the stub can skip
const size_t kMaxNameLength = kMaxStoredName;  // longer names stop the stub
const size_t kEncryptionHeaderSize = 12;  // in front of an encrypted entry's data

struct ZipEntry {
  std::string name;  // bytes as stored; the stub reads them as ANSI characters
  uint16_t versionMadeBy = 20;
  uint16_t versionNeeded = 20;
  uint16_t flags = 0;
  uint16_t method = kStored;
  uint16_t modTime = 0;  // DOS time and date
  uint16_t modDate = 0;
  uint32_t crc32 = 0;
  uint64_t compressedSize = 0;  // an encryption header included
  uint64_t uncompressedSize = 0;
  uint16_t internalAttributes = 0;
  uint32_t externalAttributes = 0;
  Bytes localExtra;
  Bytes centralExtra;
  std::string comment;
  Bytes data;  // exactly compressedSize bytes

  bool IsFolder() const { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }
  bool IsEncrypted() const { return (flags & kFlagEncrypted) != 0; }
  // Sets the UTF-8 flag. Info-ZIP's unzip reads a name from an MS-DOS host (the high byte of
  // "version made by" 0) as DOS code page text even under the flag, so such an entry says
  // NTFS (11) instead, whose attributes are the same DOS ones. The stub reads neither.
  void MarkNameUtf8() {
    flags |= kFlagUtf8;
    if (versionMadeBy >> 8 == 0) versionMadeBy = uint16_t(11 << 8 | versionMadeBy);
  }
};

struct ZipArchive {
  std::vector<ZipEntry> entries;
  std::string comment;
};

}  // namespace mksfx
