// Decoding tables for the Deflate decoder: one code set (literal/length, distance or
// code-length codes) becomes a main table indexed by its first `width` bits, followed in the
// same space by a sub-table for each prefix of the longer codes.
#pragma once
#include <stdint.h>

// A slot is one 32-bit word, so the hot loop loads it once and takes it apart in registers:
//   bits 0-7    the bits to drop when the slot is taken: the code's length at this level, and
//               for a length or distance symbol its extra bits too (a link: the main width);
//   bits 8-11   the code's length at this level, where the extra bits start (a link: its
//               sub-table's width);
//   bits 12-15  the kind, below; none for a length or distance symbol;
//   bits 16-31  the literal or symbol, the base length or distance, or a link's sub-table
//               start, counted in slots from the main table.
typedef uint32_t HuffmanEntry;
enum HuffmanKind : uint32_t {
  kSlotInvalid = 0x1000,  // with kSlotStop: no code has this bit pattern
  kSlotStop = 0x2000,     // the end of block, or invalid
  kSlotLink = 0x4000,     // the code goes on in a sub-table
  kSlotLiteral = 0x8000,  // a literal, or any symbol of the code-length set
  kSlotKinds = 0xF000,
};

static inline unsigned SlotBits(HuffmanEntry slot) { return slot & 0xFF; }
static inline unsigned SlotCodeBits(HuffmanEntry slot) { return (slot >> 8) & 0xF; }
static inline unsigned SlotValue(HuffmanEntry slot) { return slot >> 16; }

enum HuffmanLimits : unsigned {
  kMaxCodeBits = 15,
  kMaxSymbols = 320,     // 288 literal/length and 32 distance codes of a fixed block
};

// Results: 0 complete (also a single one-bit code, or no codes at all: width 0), 1 incomplete,
// 2 over-subscribed. Only a complete or single-code set gets a table. Symbols
// below `simple` are literals (below 256) or the end of block; the others take their base and
// extra-bit count from bases/extras[symbol - simple], where a base of 0 marks a symbol that
// is never valid. `width` is the wished main-table width in, the one used out (0: no codes).
// The tables are laid down from `space`, which must hold the most slots the set can take (see
// the sizes in decode.h).
int BuildHuffmanTable(const unsigned char* lengths, unsigned count, unsigned simple,
                      const uint16_t* bases, const uint8_t* extras, HuffmanEntry* space,
                      unsigned* width);
