// CRC-32 (reflected polynomial 0xEDB88320), the sum behind the stub's self-check, every
// entry's verification and the decryption's key schedule.
#include "decode/decode.h"
#include "decode/hot_path.h"

static uint32_t CrcTable[256];

// Long runs are summed as kBraids interleaved strands of machine words: strand i takes words
// i, i + kBraids, i + 2 * kBraids, ... into a register of its own, as if the other strands'
// words were zeros. The strands' registers do not depend on one another, so the processor
// works on all of them at once, where a single register would make each step wait for the
// last. Since the sum is linear, the registers are then folded together, in order, over the
// last block of words. Entry b of BraidTables[k] advances byte b, at place k of a word, over
// the rest of its word and the other strands' words of the block. Built at start-up; as
// uninitialised data they take no room in the file.
typedef uintptr_t Word;
const unsigned kWordBytes = sizeof(Word);
// Five strands of 8-byte words on 64-bit machines; on 32-bit ones four, as their few registers
// hold four strands with the pointer and the count (five measured slower there).
const unsigned kBraids = kWordBytes == 8 ? 5 : 4;
const unsigned kBlock = kBraids * kWordBytes;
static uint32_t BraidTables[kWordBytes][256];

// The register after `zeros` zero bytes.
static uint32_t AfterZeros(uint32_t crc, unsigned zeros) {
  while (zeros--) crc = (crc >> 8) ^ CrcTable[crc & 0xFF];
  return crc;
}

void BuildCrcTable() {
  for (unsigned i = 0; i < 256; i++) {
    uint32_t v = i;
    for (int bit = 0; bit < 8; bit++) v = (v & 1) ? (v >> 1) ^ 0xEDB88320u : v >> 1;
    CrcTable[i] = v;
  }
  for (unsigned k = 0; k < kWordBytes; k++) {
    for (unsigned b = 0; b < 256; b++)
      BraidTables[k][b] = AfterZeros(CrcTable[b], kWordBytes - 1 - k + (kBraids - 1) * kWordBytes);
  }
}

// Little-endian load; both builds run on x86, and the compiler turns it into one move.
static ALWAYS_INLINE Word LoadWord(const unsigned char* bytes) {
  Word value;
  __builtin_memcpy(&value, bytes, sizeof value);
  return value;
}

// A strand's register after its word `x` (the word XORed with the register) and the block's
// other words.
static ALWAYS_INLINE uint32_t Braid(Word x) {
  uint32_t crc = 0;
#pragma GCC unroll 8
  for (unsigned k = 0; k < kWordBytes; k++) crc ^= BraidTables[k][(x >> (8 * k)) & 0xFF];
  return crc;
}

// The register after one word, XORed with it: byte by byte.
static ALWAYS_INLINE uint32_t AfterWord(Word x) {
  for (unsigned k = 0; k < kWordBytes; k++) x = (x >> 8) ^ CrcTable[x & 0xFF];
  return static_cast<uint32_t>(x);
}

HOT_PATH uint32_t CrcUpdate(uint32_t crc, const unsigned char* bytes, unsigned count) {
  if (count >= 2 * kBlock) {
    Word strands[kBraids] = {crc};
    unsigned blocks = count / kBlock;
    count -= blocks * kBlock;
    for (; blocks > 1; blocks--, bytes += kBlock) {
#pragma GCC unroll 8
      for (unsigned i = 0; i < kBraids; i++)
        strands[i] = Braid(strands[i] ^ LoadWord(bytes + i * kWordBytes));
    }
    // The last block in order: each strand's register joins the sum where its word comes.
    crc = 0;
    for (unsigned i = 0; i < kBraids; i++)
      crc = AfterWord(strands[i] ^ crc ^ LoadWord(bytes + i * kWordBytes));
    bytes += kBlock;
  }
  for (; count > 0; count--) crc = CrcTable[(crc ^ *bytes++) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t CrcByte(uint32_t crc, unsigned char byte) {
  return CrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}
