// Traditional ZIP decryption: three keys advanced by every plaintext byte, and the check of
// the 12-byte encryption header that opens each encrypted entry.
#include "decode/decode.h"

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

bool DecryptHeader(unsigned char header[12], const char* password, unsigned char check) {
  InitKeys(password);
  DecryptBuffer(header, 12);
  return header[11] == check;
}
