// Decoding a block in memory into a block in memory: the packed message texts and dialog
// templates. The input is the block alone; the output has a limit that nothing passes.
#include "decode/decode.h"

static unsigned char* MemoryOut;   // where the next output byte goes
static unsigned MemoryRoom;        // bytes the caller's block can still take

static uint32_t NoMoreInput() { return 0; }

// Output that would pass the limit is refused before anything is copied.
static bool FlushToMemory(const unsigned char* bytes, unsigned count) {
  if (count > MemoryRoom) return false;
  __builtin_memcpy(MemoryOut, bytes, count);
  MemoryOut += count;
  MemoryRoom -= count;
  return true;
}

long InflateToMemory(const unsigned char* packed, unsigned packedSize, unsigned char* to,
                     unsigned limit) {
  Input.current = packed;
  Input.available = packedSize;
  Input.refill = NoMoreInput;
  MemoryOut = to;
  MemoryRoom = limit;
  int result = Inflate(FlushToMemory);
  Input.current = nullptr;
  Input.available = 0;
  return result == kInflateOk ? MemoryOut - to : -1;
}
