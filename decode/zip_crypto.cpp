// Traditional ZIP decryption: three keys advanced by every plaintext byte, and the check of
// the 12-byte encryption header that opens each encrypted entry.
#include "decode/decode.h"

void InitKeys(ZipKeys* keys, const char* password) {
  keys->key0 = 0x12345678;
  keys->key1 = 0x23456789;
  keys->key2 = 0x34567890;
  while (*password) UpdateKeys(keys, static_cast<unsigned char>(*password++));
}

void UpdateKeys(ZipKeys* keys, unsigned char plain) {
  keys->key0 = CrcByte(keys->key0, plain);
  keys->key1 = (keys->key1 + (keys->key0 & 0xFF)) * 134775813u + 1;
  keys->key2 = CrcByte(keys->key2, static_cast<unsigned char>(keys->key1 >> 24));
}

unsigned char DecryptByte(const ZipKeys* keys) {
  unsigned t = (keys->key2 | 2) & 0xFFFF;
  return static_cast<unsigned char>((t * (t ^ 1)) >> 8);
}

// Each byte's plaintext feeds the keys before the next byte is decrypted, so the order matters.
void DecryptBuffer(ZipKeys* keys, unsigned char* bytes, unsigned count) {
  for (; count > 0; count--, bytes++) {
    *bytes ^= DecryptByte(keys);
    UpdateKeys(keys, *bytes);
  }
}

bool DecryptHeader(ZipKeys* keys, unsigned char header[12], const char* password,
                   unsigned char check) {
  InitKeys(keys, password);
  DecryptBuffer(keys, header, 12);
  return header[11] == check;
}
