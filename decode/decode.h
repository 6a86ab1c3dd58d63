// CRC-32, the Deflate decoder and traditional ZIP decryption. A leaf: it knows nothing of
// archives, files or messages, and keeps no state of its own: the decoder's lives in the
// `InflateState` its caller hands it, the keys in a `ZipKeys`, a CRC sum in the caller's
// variable. Input comes through a `ByteSource` and its refill, output leaves through a flush; a
// decoding failure comes back as a result.
#pragma once
#include <stdint.h>
#include "decode/huffman.h"

// CRC-32, reflected polynomial 0xEDB88320. A sum starts at 0xFFFFFFFF, takes each run of bytes
// through CrcUpdate, which returns it advanced, and is complemented after the last byte.
// BuildCrcTable makes the tables behind both, once, before the first sum.
void BuildCrcTable();
uint32_t CrcUpdate(uint32_t crc, const unsigned char* bytes, unsigned count);
uint32_t CrcByte(uint32_t crc, unsigned char byte);   // one byte, as the key schedule takes them

// The decoder's input: `available` bytes at `current`. When they run out the decoder calls
// `refill` with the source, which sets them anew and returns how many there are; 0 is the end
// of the input, and the decoder asks no more after that within a byte request. `owner` is the
// refill's own: what it reads from; the decoder never looks at it.
struct ByteSource {
  const unsigned char* current;
  uint32_t available;
  uint32_t (*refill)(ByteSource* source);
  void* owner;
};
bool NextByte(ByteSource* source, unsigned char* byte);  // false at end; *byte then unchanged

// Where decoded bytes go: `count` bytes of the window at a time, with the sink the caller put
// in the state. False refuses them, and the decoder stops with kInflateBad.
typedef bool (*OutputFlush)(void* sink, const unsigned char* bytes, unsigned count);

// Table space for one block's codes, fixed so that no block allocates. The sizes are the most
// slots a code set can take with the decoder's main-table widths (10 bits for literal/length
// codes, 8 for distance codes, 7 for code-length codes), as zlib's `enough` counts them: 1334
// for 288 literal/length codes, 402 for 32 distance codes, 128 for the 19 code-length codes
// (which then make way for the literal/length tables they describe). The fixed block's codes
// are complete and at most 9 and 5 bits long: main tables only.
enum InflateSpace : unsigned {
  kLengthSpace = 1334,
  kDistanceSpace = 402,
  kFixedLengthSpace = 1 << 9,
  kFixedDistanceSpace = 1 << 5,
  // Twice the 32 KB that matches reach back: the half ahead of the output holds nothing still
  // needed, so the fast loop may copy a match in whole words that run a little past its end.
  kInflateWindowSize = 65536,
};

// One Deflate stream at a time. The caller allocates the state zeroed (SysAlloc and calloc
// do) and may keep it for any number of streams; before each it sets the input, the flush and
// the flush's sink, and Inflate starts the rest afresh.
struct InflateState {
  ByteSource input;
  OutputFlush flush;
  void* sink;
  // The decoder's own. The bit buffer is a machine word: next bit in bit 0, new bytes placed
  // above the bitCount valid ones.
  uintptr_t bitBuffer;
  unsigned bitCount;
  unsigned windowPos;
  unsigned pastEnd;             // zero bytes supplied after the input ran out
  unsigned fixedLengthBits;     // 0 until the fixed block's tables are built, once per state
  unsigned fixedDistanceBits;
  HuffmanEntry lengthSpace[kLengthSpace];
  HuffmanEntry distanceSpace[kDistanceSpace];
  HuffmanEntry fixedLengths[kFixedLengthSpace];
  HuffmanEntry fixedDistances[kFixedDistanceSpace];
  unsigned char window[kInflateWindowSize];   // the output on its way, and the match history
};

// Deflate (RFC 1951, raw). Results: 0 complete, 1 invalid data (also output the flush
// refused), 2 block type 3 or an over-subscribed code set.
enum InflateResult { kInflateOk = 0, kInflateBad = 1, kInflateBadBlock = 2 };
InflateResult Inflate(InflateState* s);

// Decodes a block already in memory into `to`, which must hold the whole output, at most
// `limit` bytes. Returns the number of bytes laid down, or -1 when the output would pass the
// limit (nothing is written past it) or the stream is damaged. Input ends with the block; the
// state's input, flush and sink are set here.
long InflateToMemory(InflateState* s, const unsigned char* packed, unsigned packedSize,
                     unsigned char* to, unsigned limit);

// Traditional ZIP decryption.
struct ZipKeys { uint32_t key0, key1, key2; };
void InitKeys(ZipKeys* keys, const char* password);
void UpdateKeys(ZipKeys* keys, unsigned char plain);
unsigned char DecryptByte(const ZipKeys* keys);
void DecryptBuffer(ZipKeys* keys, unsigned char* bytes, unsigned count);  // in place, in order
// Starts the keys from `password` and decrypts the 12-byte encryption header; true when its
// last byte is `check`.
bool DecryptHeader(ZipKeys* keys, unsigned char header[12], const char* password,
                   unsigned char check);
