// Building the decoding tables of one code set into space the caller provides.
#include "decode/huffman.h"

// The slot a symbol's code decodes to, `length` bits of which are read at the slot's level.
// Every real length and distance is at least 1, so a base of 0 marks a symbol no stream may use.
static HuffmanEntry MakeSlot(unsigned symbol, unsigned length, unsigned simple,
                             const uint16_t* bases, const uint8_t* extras) {
  unsigned kind = 0, value = symbol, bits = length;
  if (symbol < simple) {
    kind = symbol < 256 ? kSlotLiteral : kSlotStop;
  } else {
    value = bases[symbol - simple];
    bits += extras[symbol - simple];
    if (value == 0) kind = kSlotStop | kSlotInvalid;
  }
  return value << 16 | kind | length << 8 | bits;
}

// Bit-reversed increment: Deflate sends codes from their first bit, so the table index is the
// code read backwards, and the next canonical code is found by carrying from the top bit down.
static unsigned NextCode(unsigned code, unsigned length) {
  unsigned bit = 1u << (length - 1);
  while (code & bit) bit >>= 1;
  return bit ? (code & (bit - 1)) + bit : 0;
}

// A sub-table is opened at the first code of a new prefix, whose bits past the main table are
// all 0, and must hold every code with that prefix: widen it until the codes still to place
// fill it, counting `left` codes of the current length and all codes of the longer ones.
static unsigned SubTableBits(const unsigned* codes, unsigned length, unsigned left, unsigned root,
                             unsigned longest) {
  unsigned bits = length - root;
  int patterns = (1 << bits) - static_cast<int>(left);
  while (patterns > 0 && root + bits < longest) {
    bits++;
    patterns = 2 * patterns - static_cast<int>(codes[root + bits]);
  }
  return bits;
}

int BuildHuffmanTable(const unsigned char* lengths, unsigned count, unsigned simple,
                      const uint16_t* bases, const uint8_t* extras, HuffmanEntry* space,
                      unsigned* width) {
  unsigned codes[kMaxCodeBits + 1] = {};
  for (unsigned i = 0; i < count; i++) codes[lengths[i]]++;
  if (codes[0] == count) {
    *width = 0;
    return 0;
  }
  unsigned shortest = 1, longest = kMaxCodeBits;
  while (codes[shortest] == 0) shortest++;
  while (codes[longest] == 0) longest--;

  // Each length halves the bit patterns still free; codes beyond them cannot all be told apart.
  int free = 1;
  for (unsigned length = 1; length <= longest; length++) {
    free = 2 * free - static_cast<int>(codes[length]);
    if (free < 0) return 2;
  }
  // Patterns left over would decode to nothing: only a lone one-bit code may leave one.
  if (free != 0 && longest != 1) return 1;

  unsigned root = *width;
  if (root < shortest) root = shortest;
  if (root > longest) root = longest;
  *width = root;
  HuffmanEntry* mainTable = space;
  HuffmanEntry* subTable = nullptr;
  unsigned nextTable = 1u << root;   // where the next sub-table starts, in slots
  unsigned subBits = 0, prefix = ~0u, code = 0;
  // Codes in canonical order: by length, and by symbol within a length.
  for (unsigned length = shortest; length <= longest; length++) {
    unsigned left = codes[length];
    for (unsigned symbol = 0; left > 0; symbol++) {
      if (lengths[symbol] != length) continue;
      HuffmanEntry* table = mainTable;
      unsigned level = 0, size = 1u << root;
      if (length > root) {
        if ((code & ((1u << root) - 1)) != prefix) {
          prefix = code & ((1u << root) - 1);
          subBits = SubTableBits(codes, length, left, root, longest);
          subTable = mainTable + nextTable;
          mainTable[prefix] = nextTable << 16 | kSlotLink | subBits << 8 | root;
          nextTable += 1u << subBits;
        }
        table = subTable;
        level = root;
        size = 1u << subBits;
      }
      // A code shorter than its table fills every slot whose low bits are the code.
      HuffmanEntry slot = MakeSlot(symbol, length - level, simple, bases, extras);
      for (unsigned i = code >> level; i < size; i += 1u << (length - level)) table[i] = slot;
      code = NextCode(code, length);
      left--;
    }
  }
  // A lone one-bit code leaves one pattern: invalid, but holding the code's value and length
  // where a reader does not consult the kind.
  if (free != 0) mainTable[1] = (mainTable[0] & ~kSlotKinds) | kSlotStop | kSlotInvalid;
  return 0;
}
