// CRC-32, the Deflate decoder and traditional ZIP decryption. A leaf: it knows nothing of
// archives, files or messages. Its caller hands it input through `Input` and its refill, and
// takes its output through a flush; a decoding failure comes back as a result.
#pragma once
#include <stdint.h>

// CRC-32, reflected polynomial 0xEDB88320. The caller starts a sum with RunningCrc =
// 0xFFFFFFFF and takes the complement after the last byte.
extern uint32_t CrcTable[256];
extern uint32_t RunningCrc;
void BuildCrcTable();
void CrcUpdate(const unsigned char* bytes, unsigned count);

// The decoder's input: `available` bytes at `current`. When they run out the decoder calls
// `refill`, which sets them anew and returns how many there are; 0 is the end of the input,
// and the decoder asks no more after that within a byte request.
struct ByteSource {
  const unsigned char* current;
  uint32_t available;
  uint32_t (*refill)();
};
extern ByteSource Input;
bool NextByte(unsigned char* byte);  // false at end; *byte is then left unchanged

// Where decoded bytes go: `count` bytes of the window at a time. False refuses them, and the
// decoder stops with kInflateBad.
typedef bool (*OutputFlush)(const unsigned char* bytes, unsigned count);

// Deflate (RFC 1951, raw). Results: 0 complete, 1 invalid data (also output the flush
// refused), 2 block type 3 or an over-subscribed code set.
enum InflateResult { kInflateOk = 0, kInflateBad = 1, kInflateBadBlock = 2 };
const unsigned kInflateWindowSize = 32776;   // 32768 used; the caller allocates it
extern unsigned char* InflateWindow;
int Inflate(OutputFlush flush);

// Decodes a block already in memory into `to`, which must hold the whole output, at most
// `limit` bytes. Returns the number of bytes laid down, or -1 when the output would pass the
// limit (nothing is written past it) or the stream is damaged. Input ends with the block.
long InflateToMemory(const unsigned char* packed, unsigned packedSize, unsigned char* to,
                     unsigned limit);

// Traditional ZIP decryption.
struct ZipKeys { uint32_t key0, key1, key2; };
extern ZipKeys Keys;
void InitKeys(const char* password);
void UpdateKeys(unsigned char plain);
unsigned char DecryptByte();
void DecryptBuffer(unsigned char* bytes, unsigned count);  // in place, in order
// Starts the keys from `password` and decrypts the 12-byte encryption header; true when its
// last byte is `check`.
bool DecryptHeader(unsigned char header[12], const char* password, unsigned char check);
