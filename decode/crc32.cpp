// CRC-32 (reflected polynomial 0xEDB88320), the sum behind the stub's self-check, every
// entry's verification and the decryption's key schedule.
#include "decode/decode.h"

uint32_t CrcTable[256];
uint32_t RunningCrc;

// Seven derived tables let CrcUpdate fold eight bytes per step instead of one: entry k of
// CrcSlices[n] is the CRC register after byte k has been followed by n + 1 zero bytes. They are
// built at start-up with the main table; as uninitialised data they take no room in the file.
static uint32_t CrcSlices[7][256];

void BuildCrcTable() {
  for (unsigned i = 0; i < 256; i++) {
    uint32_t v = i;
    for (int bit = 0; bit < 8; bit++) v = (v & 1) ? (v >> 1) ^ 0xEDB88320u : v >> 1;
    CrcTable[i] = v;
  }
  const uint32_t* shorter = CrcTable;
  for (unsigned n = 0; n < 7; shorter = CrcSlices[n++]) {
    for (unsigned i = 0; i < 256; i++)
      CrcSlices[n][i] = (shorter[i] >> 8) ^ CrcTable[shorter[i] & 0xFF];
  }
}

// Little-endian load; both builds run on x86, and the compiler turns it into one move.
static inline uint32_t Load32(const unsigned char* bytes) {
  uint32_t value;
  __builtin_memcpy(&value, bytes, 4);
  return value;
}

void CrcUpdate(const unsigned char* bytes, unsigned count) {
  uint32_t crc = RunningCrc;
  for (; count >= 8; count -= 8, bytes += 8) {
    uint32_t low = crc ^ Load32(bytes);
    uint32_t high = Load32(bytes + 4);
    crc = CrcSlices[6][low & 0xFF] ^ CrcSlices[5][(low >> 8) & 0xFF] ^
          CrcSlices[4][(low >> 16) & 0xFF] ^ CrcSlices[3][low >> 24] ^
          CrcSlices[2][high & 0xFF] ^ CrcSlices[1][(high >> 8) & 0xFF] ^
          CrcSlices[0][(high >> 16) & 0xFF] ^ CrcTable[high >> 24];
  }
  for (; count > 0; count--) crc = CrcTable[(crc ^ *bytes++) & 0xFF] ^ (crc >> 8);
  RunningCrc = crc;
}
