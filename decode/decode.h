// Input of an entry's compressed data, CRC-32, the Deflate decoder and traditional ZIP
// decryption. All state is process-wide and exists once.
#pragma once
#include <stdint.h>

// CRC-32, reflected polynomial 0xEDB88320. The caller starts a sum with RunningCrc =
// 0xFFFFFFFF and takes the complement after the last byte.
extern uint32_t CrcTable[256];
extern uint32_t RunningCrc;
void BuildCrcTable();
void CrcUpdate(const unsigned char* bytes, unsigned count);

// Hands out the current entry's compressed bytes, refilling 2048 at a time from ArchiveFile.
// `remaining` is CurrentHeader.compressedSize, decreased in place as the file is read.
struct ByteSource {
  unsigned char* buffer;         // kInputBufferSize bytes, allocated at start-up
  const unsigned char* current;  // next byte: in buffer, or in a caller's block in memory mode
  uint32_t available;            // bytes at current not yet handed out
};
extern ByteSource Input;
const unsigned kInputPiece = 2048;

bool NextByte(unsigned char* byte);  // false at end; *byte is then left unchanged
uint32_t FillInput();
// The memory-mode protocol: decode a block already in memory into `to` (which must hold the
// whole output, at most `limit` bytes). Entering it sets remaining to 0, so the archive file
// is never read. Returns the number of bytes laid down, or -1 when the output would pass limit
// (nothing is written past it) or the stream is damaged (Inflate's result is not 0).
long InflateToMemory(const unsigned char* packed, unsigned packedSize, unsigned char* to,
                     unsigned limit);

// Deflate (RFC 1951, raw). Results: 0 complete, 1 invalid data, 2 block type 3 or an
// over-subscribed code set.
enum InflateResult { kInflateOk = 0, kInflateBad = 1, kInflateBadBlock = 2 };
extern unsigned char* InflateWindow;   // 32768 bytes used, allocated at start-up
int Inflate();
// Releases the tables of a block left in the middle by an unwind; nothing when there are none.
void ReleaseInflateTables();

// Traditional ZIP decryption.
struct ZipKeys { uint32_t key0, key1, key2; };
extern ZipKeys Keys;
void InitKeys(const char* password);
void UpdateKeys(unsigned char plain);
unsigned char DecryptByte();
void DecryptBuffer(unsigned char* bytes, unsigned count);  // in place, in order
bool DecryptHeader(unsigned char header[12]);
bool CheckPassword();
