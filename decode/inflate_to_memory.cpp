// Decoding a block in memory into a block in memory: the packed message texts and dialog
// templates. The input is the block alone; the output has a limit that nothing passes.
#include "decode/decode.h"

// The flush's sink: where the next output byte goes, and how many more the block can take.
struct MemoryOutput {
  unsigned char* next;
  unsigned room;
};

static uint32_t NoMoreInput(ByteSource*) { return 0; }

// Output that would pass the limit is refused before anything is copied.
static bool FlushToMemory(void* sink, const unsigned char* bytes, unsigned count) {
  MemoryOutput* out = static_cast<MemoryOutput*>(sink);
  if (count > out->room) return false;
  __builtin_memcpy(out->next, bytes, count);
  out->next += count;
  out->room -= count;
  return true;
}

long InflateToMemory(InflateState* s, const unsigned char* packed, unsigned packedSize,
                     unsigned char* to, unsigned limit) {
  MemoryOutput out = {to, limit};
  s->input = {packed, packedSize, NoMoreInput, nullptr};
  s->flush = FlushToMemory;
  s->sink = &out;
  int result = Inflate(s);
  return result == kInflateOk ? out.next - to : -1;
}
