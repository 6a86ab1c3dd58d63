// The password check that opens an encrypted entry: its 12-byte encryption header, read straight
// from the archive (it counts in the compressed size but is never decoded) and decrypted.
#include "base/report.h"
#include "decode/decode.h"
#include "extract/extract.h"

static const unsigned kEncryptionHeaderSize = 12;

// The header's last plaintext byte is a check byte: the high byte of the DOS time when a data
// descriptor follows (the CRC is not known before the data is written), else of the CRC.
static unsigned char CheckByte(const ExtractRun* run) {
  const LocalHeader& entry = run->header;
  return static_cast<unsigned char>(run->hasDescriptor ? entry.modTime >> 8 : entry.crc32 >> 24);
}

// An entry whose data is shorter than the header cannot hold it: that is a header that did not
// arrive, and its size must not wrap below zero into a count of gigabytes.
bool CheckPassword(ExtractRun* run) {
  if (run->password == nullptr) return false;
  uint32_t size = run->dataLeft;
  unsigned char header[kEncryptionHeaderSize];
  if (size < kEncryptionHeaderSize ||
      SysRead(run->archiveFile, header, kEncryptionHeaderSize) != long(kEncryptionHeaderSize)) {
    ReadFailure(kReadEncryptionHeader);
  }
  run->dataLeft = size - kEncryptionHeaderSize;
  return DecryptHeader(&run->keys, header, run->password, CheckByte(run));
}
