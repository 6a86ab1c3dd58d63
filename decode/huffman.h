// Decoding tables for the Deflate decoder: one code set (literal/length, distance or
// code-length codes) becomes a main table indexed by its first `width` bits, followed in the
// same space by a sub-table for each prefix of the longer codes.
#pragma once
#include <stdint.h>

// Operations of a slot. 0 to 13: a base value followed by that many extra bits.
enum HuffmanOperation : uint8_t {
  OP_END_OF_BLOCK = 15,
  OP_LITERAL = 16,       // above this: a link, whose sub-table takes (operation - 16) bits
  OP_INVALID = 99,       // no code has this bit pattern
};

struct HuffmanEntry {
  uint8_t operation;
  uint8_t bits;          // bits to drop at this level when the slot is taken
  uint16_t value;        // literal, symbol, base length or base distance; for a link, where
                         // its sub-table starts, counted in slots from the main table
};

enum HuffmanLimits : unsigned {
  kMaxCodeBits = 15,
  kMaxSymbols = 320,     // 288 literal/length and 32 distance codes of a fixed block
};

// Results: 0 complete (also a single one-bit code, or no codes at all: width 0), 1 incomplete,
// 2 over-subscribed. Only a complete or single-code set gets a table. Symbols
// below `simple` are literals (below 256) or the end of block; the others take their base and
// extra-bit count from bases/extras[symbol - simple]. `width` is the wished main-table width
// in, the one used out (0: no codes). The tables are laid down from `space`, which must hold
// the most slots the set can take (see the sizes in inflate.cpp).
int BuildHuffmanTable(const unsigned char* lengths, unsigned count, unsigned simple,
                      const uint16_t* bases, const uint8_t* extras, HuffmanEntry* space,
                      unsigned* width);
