// CRC-32 (reflected polynomial 0xEDB88320), the sum behind the stub's self-check, every
// entry's verification and the decryption's key schedule.
#include "decode/decode.h"
#include "decode/hot_path.h"

static uint32_t CrcTable[256];

// Fifteen derived tables let CrcUpdate fold sixteen bytes per step instead of one: entry k of
// CrcSlices[n] is the CRC register after byte k has been followed by n + 1 zero bytes. The
// sixteen lookups of a step are independent, so the processor runs them side by side and only
// the register carries from step to step. They are built at start-up with the main table; as
// uninitialised data they take no room in the file.
static const unsigned kSlices = 15;
static uint32_t CrcSlices[kSlices][256];

void BuildCrcTable() {
  for (unsigned i = 0; i < 256; i++) {
    uint32_t v = i;
    for (int bit = 0; bit < 8; bit++) v = (v & 1) ? (v >> 1) ^ 0xEDB88320u : v >> 1;
    CrcTable[i] = v;
  }
  const uint32_t* shorter = CrcTable;
  for (unsigned n = 0; n < kSlices; shorter = CrcSlices[n++]) {
    for (unsigned i = 0; i < 256; i++)
      CrcSlices[n][i] = (shorter[i] >> 8) ^ CrcTable[shorter[i] & 0xFF];
  }
}

// Little-endian load; both builds run on x86, and the compiler turns it into one move.
static ALWAYS_INLINE uint32_t Load32(const unsigned char* bytes) {
  uint32_t value;
  __builtin_memcpy(&value, bytes, 4);
  return value;
}

// The lookups for four bytes that `following` more bytes of the step come after.
static ALWAYS_INLINE uint32_t Fold4(uint32_t word, unsigned following) {
  return CrcSlices[following + 2][word & 0xFF] ^ CrcSlices[following + 1][(word >> 8) & 0xFF] ^
         CrcSlices[following][(word >> 16) & 0xFF] ^
         (following == 0 ? CrcTable[word >> 24] : CrcSlices[following - 1][word >> 24]);
}

HOT_PATH uint32_t CrcUpdate(uint32_t crc, const unsigned char* bytes, unsigned count) {
  for (; count >= 16; count -= 16, bytes += 16) {
    crc = Fold4(crc ^ Load32(bytes), 12) ^ Fold4(Load32(bytes + 4), 8) ^
          Fold4(Load32(bytes + 8), 4) ^ Fold4(Load32(bytes + 12), 0);
  }
  for (; count > 0; count--) crc = CrcTable[(crc ^ *bytes++) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t CrcByte(uint32_t crc, unsigned char byte) {
  return CrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}
