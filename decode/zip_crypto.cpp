// Traditional ZIP decryption: three keys advanced by every plaintext byte, and the check of
// the 12-byte encryption header that opens each encrypted entry.
#include "app/abort.h"
#include "app/sfx.h"
#include "decode/decode.h"
#include "extract/extract.h"

ZipKeys Keys;

void InitKeys(const char* password) {
  Keys.key0 = 0x12345678;
  Keys.key1 = 0x23456789;
  Keys.key2 = 0x34567890;
  while (*password) UpdateKeys(static_cast<unsigned char>(*password++));
}

void UpdateKeys(unsigned char plain) {
  Keys.key0 = CrcTable[(Keys.key0 ^ plain) & 0xFF] ^ (Keys.key0 >> 8);
  Keys.key1 = (Keys.key1 + (Keys.key0 & 0xFF)) * 134775813u + 1;
  Keys.key2 = CrcTable[(Keys.key2 ^ (Keys.key1 >> 24)) & 0xFF] ^ (Keys.key2 >> 8);
}

unsigned char DecryptByte() {
  unsigned t = (Keys.key2 | 2) & 0xFFFF;
  return static_cast<unsigned char>((t * (t ^ 1)) >> 8);
}

// Each byte's plaintext feeds the keys before the next byte is decrypted, so the order matters.
void DecryptBuffer(unsigned char* bytes, unsigned count) {
  for (; count > 0; count--, bytes++) {
    *bytes ^= DecryptByte();
    UpdateKeys(*bytes);
  }
}

// The last plaintext byte of the header is a check byte: the high byte of the DOS time when a
// data descriptor follows (the CRC is not known before the data is written), else of the CRC.
bool DecryptHeader(unsigned char header[12]) {
  InitKeys(StoredPassword);
  DecryptBuffer(header, 12);
  const LocalHeader& entry = Context.CurrentHeader;
  unsigned check = Context.HasDescriptor ? entry.modTime >> 8 : entry.crc32 >> 24;
  return header[11] == check;
}

// The header is read straight from the archive, not through the byte source: it counts in the
// compressed size but is never decoded.
bool CheckPassword() {
  if (StoredPassword == nullptr) return false;
  unsigned char header[12];
  if (SysRead(Context.ArchiveFile, header, 12) != 12) ReadFailure(14);
  Context.CurrentHeader.compressedSize -= 12;
  return DecryptHeader(header);
}
