// The Deflate decoder (RFC 1951, raw streams). Output goes into a 64 KB window whose last 32 KB
// are the match history, and leaves it through the caller's flush; input comes from the state's
// source, which the caller's refill tops up. Every function takes the one state, `s`.
//
// Results, in one place: 0 the final block was decoded; 1 invalid data (a pattern no code has,
// a stored length whose check fails, too many codes, a repeat past the code lengths, an
// incomplete or empty code set, a length code without distance codes, input that ran out, or
// output the flush refused); 2 a block of type 3 or an over-subscribed set.
#include "decode/decode.h"
#include "decode/hot_path.h"
#include "decode/huffman.h"

const unsigned kWindowSize = kInflateWindowSize;
const unsigned kMaxDistance = 32768;
enum InflateLimits : unsigned {
  kMaxLengthCodes = 286,
  kMaxDistanceCodes = 30,
  kLiteralBits = 10,             // main-table widths: the common codes take one lookup
  kDistanceBits = 8,
  kCodeLengthBits = 7,
};
static_assert(kWindowSize >= 2 * kMaxDistance && (kWindowSize & (kWindowSize - 1)) == 0,
              "a power of two, with room ahead of the history");
static_assert(kMaxLengthCodes + kMaxDistanceCodes <= kMaxSymbols, "dynamic lengths fit");
static_assert(kLiteralBits == 10 && kDistanceBits == 8 && kCodeLengthBits == 7,
              "the state's table space is counted for these widths");
static_assert(kFixedLengthSpace == 1 << 9 && kFixedDistanceSpace == 1 << 5,
              "the fixed block's tables are main tables of its longest codes");

// The constant tables of RFC 1951. Codes 286 and 287 and distances 30 and 31 exist only in the
// fixed code set; base 0 makes them decode as invalid.
static const uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                             11, 4, 12, 3, 13, 2, 14, 1, 15};
static const uint16_t kLengthBase[31] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,
                                         17, 19, 23, 27, 31, 35, 43, 51, 59,  67,  83,
                                         99, 115, 131, 163, 195, 227, 258, 0, 0};
static const uint8_t kLengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                         3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 0, 0};
static const uint16_t kDistanceBase[32] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129, 193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 0, 0};
static const uint8_t kDistanceExtra[32] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,  6,
                                           7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 0, 0};

const unsigned kWordBytes = sizeof(uintptr_t);
const unsigned kWordBits = 8 * kWordBytes;

static ALWAYS_INLINE uintptr_t Mask(unsigned bits) {
  return (static_cast<uintptr_t>(1) << bits) - 1;
}

bool NextByte(ByteSource* source, unsigned char* byte) {
  if (source->available == 0 && source->refill(source) == 0) return false;
  *byte = *source->current++;
  source->available--;
  return true;
}

// Input ran out: a lookup wider than the code it finds may reach up to two bytes past the end
// of a valid stream, but never uses their bits. The filler bytes are the last ones in the
// buffer, so once fewer bits are left than they brought, one of them was used: the stream is
// damaged and must stop, or it would decode the filler forever.
static bool InputOverrun(const InflateState* s) { return 8 * s->pastEnd > s->bitCount; }

// Pulls bytes one at a time, and only while a code needs them, so the archive is read no
// earlier than the data requires; at the end a zero byte stands in.
static void NeedBits(InflateState* s, unsigned bits) {
  while (s->bitCount < bits) {
    unsigned char byte = 0;
    if (!NextByte(&s->input, &byte)) s->pastEnd++;
    s->bitBuffer |= static_cast<uintptr_t>(byte) << s->bitCount;
    s->bitCount += 8;
  }
}

static void DropBits(InflateState* s, unsigned bits) {
  s->bitBuffer >>= bits;
  s->bitCount -= bits;
}

static unsigned GetBits(InflateState* s, unsigned bits) {
  NeedBits(s, bits);
  unsigned value = static_cast<unsigned>(s->bitBuffer & Mask(bits));
  DropBits(s, bits);
  return value;
}

// A word at a time, then the odd bytes; the blocks never overlap.
static void CopyBytes(unsigned char* to, const unsigned char* from, unsigned count) {
  for (; count >= kWordBytes; count -= kWordBytes, to += kWordBytes, from += kWordBytes)
    __builtin_memcpy(to, from, kWordBytes);
  while (count--) *to++ = *from++;
}

// Hands the window's first `count` bytes to the caller.
static bool FlushWindow(InflateState* s, unsigned count) {
  return s->flush(s->sink, s->window, count);
}

// A full window is moved out whole and refilled from its start.
static bool WindowFull(InflateState* s) {
  s->windowPos = 0;
  return FlushWindow(s, kWindowSize);
}

// The hot loop works on a copy of the bit reader, the input and the window position in locals,
// which the compiler can keep in registers: a window store, being a byte store, might otherwise
// touch the state it lives in, and force every field to be read again. The copy goes back
// around anything that uses the state itself. The window is reached as r.s->window at each use,
// not through a pointer of its own: its offset then rides in the address, and the loop keeps
// one register for both (a second one cost it 5 % more instructions).
struct Registers {
  InflateState* s;
  uintptr_t buffer;
  unsigned count;
  const unsigned char* in;
  uint32_t available;
  unsigned pos;
};

static inline void LoadRegisters(Registers& r, InflateState* s) {
  r = {s, s->bitBuffer, s->bitCount, s->input.current, s->input.available, s->windowPos};
}

static inline void StoreRegisters(const Registers& r) {
  InflateState* s = r.s;
  s->bitBuffer = r.buffer;
  s->bitCount = r.count;
  s->input.current = r.in;
  s->input.available = r.available;
  s->windowPos = r.pos;
}

static ALWAYS_INLINE uintptr_t LoadWord(const unsigned char* bytes) {
  uintptr_t word;
  __builtin_memcpy(&word, bytes, sizeof word);
  return word;
}

// Tops the buffer up with every whole byte of a word that fits, which leaves between
// kWordBits - 8 and kWordBits - 1 bits in it; the word must be waiting. Bits of the next byte
// may ride above the count: they are that byte's own bits, so ORing the byte in later changes
// nothing. Returns the bytes taken; the caller counts them off the input.
static ALWAYS_INLINE unsigned RefillWord(Registers& r) {
  r.buffer |= LoadWord(r.in) << r.count;
  unsigned taken = kWordBytes - 1 - (r.count >> 3);
  r.in += taken;
  r.count |= kWordBits - 8;
  return taken;
}

// Near the end of the input the byte-wise reader takes over, so the refill timing, and so the
// file reads, stay as the data demands.
static inline bool Need(Registers& r, unsigned bits) {
  if (r.count >= bits) return true;
  if (r.available >= kWordBytes) {
    r.available -= RefillWord(r);
    return true;
  }
  StoreRegisters(r);
  NeedBits(r.s, bits);
  LoadRegisters(r, r.s);
  return !InputOverrun(r.s);
}

static ALWAYS_INLINE unsigned Take(Registers& r, unsigned bits) {
  unsigned value = static_cast<unsigned>(r.buffer & Mask(bits));
  r.buffer >>= bits;
  r.count -= bits;
  return value;
}

static const HuffmanEntry kInvalidSlot = kSlotStop | kSlotInvalid;

// Follows a code through the table levels, pulling bits as each level needs them, then takes
// the code and its extra bits. Returns the slot with the extra bits added to its value (a
// length or distance fits the field), or an invalid slot for a pattern no code has or when
// the input ran out.
static inline HuffmanEntry Decode(Registers& r, const HuffmanEntry* table, unsigned bits) {
  HuffmanEntry slot;
  for (;;) {
    if (!Need(r, bits)) return kInvalidSlot;
    slot = table[r.buffer & Mask(bits)];
    if (!(slot & kSlotLink)) break;
    Take(r, SlotBits(slot));
    bits = SlotCodeBits(slot);
    table += SlotValue(slot);
  }
  if (slot & kSlotInvalid) return slot;
  Take(r, SlotCodeBits(slot));
  unsigned extra = SlotBits(slot) - SlotCodeBits(slot);
  if (!Need(r, extra)) return kInvalidSlot;
  return slot + (Take(r, extra) << 16);
}

// The fast loop's link: the buffer already holds the whole code, so no level refills.
static ALWAYS_INLINE HuffmanEntry FollowLink(Registers& r, const HuffmanEntry* table,
                                             HuffmanEntry slot) {
  Take(r, SlotBits(slot));
  return table[SlotValue(slot) + (r.buffer & Mask(SlotCodeBits(slot)))];
}

// A length or distance whose code and extra bits were taken together from `held`, the buffer
// as it was before: the extra bits lie above the code in the bits the slot took. Such a slot
// has no kind bits, so its second byte is the code's length alone.
static ALWAYS_INLINE unsigned SymbolValue(uintptr_t held, HuffmanEntry slot) {
  return SlotValue(slot) + static_cast<unsigned>((held & Mask(SlotBits(slot))) >>
                                                 static_cast<uint8_t>(slot >> 8));
}

static inline bool WindowFull(Registers& r) {
  r.pos = 0;
  StoreRegisters(r);
  return WindowFull(r.s);
}

static ALWAYS_INLINE void Copy4(unsigned char* to, const unsigned char* from) {
  __builtin_memcpy(to, from, 4);
}

// In machine words: a 386 has no 8-byte move, and its compiler would make one string move of
// two words, which on a current processor costs more than the match.
static ALWAYS_INLINE void Copy8(unsigned char* to, const unsigned char* from) {
  if (kWordBytes == 8) {
    __builtin_memcpy(to, from, 8);
  } else {
    Copy4(to, from);
    Copy4(to + 4, from + 4);
  }
}

// Copies a match forward, byte for byte in effect: a distance shorter than the length repeats
// the bytes just written. With source and target at least 8 bytes apart, 8-byte pieces read
// only bytes already final (behind the target) or not yet overwritten (ahead of it), and the
// last piece is copied again ending exactly at the end, so nothing past the match is touched:
// this copy serves the window's edges, where there is no room past it.
static void CopyMatch(unsigned char* to, const unsigned char* from, unsigned count) {
  unsigned gap = static_cast<unsigned>(to > from ? to - from : from - to);
  if (gap >= 8 && count >= 8) {
    for (unsigned done = 0; done + 8 < count; done += 8) Copy8(to + done, from + done);
    Copy8(to + count - 8, from + count - 8);
  } else if (gap >= count && count >= 4) {
    Copy4(to, from);
    Copy4(to + count - 4, from + count - 4);
  } else {
    while (count--) *to++ = *from++;
  }
}

// The fast loop's copy, which may write up to kCopyOverrun bytes past the match's end (into the
// half of the window ahead of the history) and read as far past its source. A source at least
// 8 bytes back, or ahead in the window (and so at least 32 KB away), is copied 16 bytes at a
// time, in 8-byte pieces that each read only bytes already final; a run of one byte, 4 copies
// at a time; the other short distances repeat a pattern that each piece must find complete.
const unsigned kCopyOverrun = 16;
static ALWAYS_INLINE void CopyMatchFast(unsigned char* to, const unsigned char* from,
                                        unsigned count, unsigned distance) {
  unsigned char* end = to + count;
  if (distance >= 8) {
    do {
      Copy8(to, from);
      Copy8(to + 8, from + 8);
      to += 16;
      from += 16;
    } while (to < end);
  } else if (distance == 1) {
    uint32_t run = *from * 0x01010101u;
    do {
      __builtin_memcpy(to, &run, 4);
      to += 4;
    } while (to < end);
  } else {
    // The smallest repeat of the pattern at least 8 bytes long, for distances 2 to 7: once
    // the copy has made it byte by byte, 8-byte pieces can take it from there.
    static const uint8_t kRepeat[8] = {0, 0, 8, 9, 8, 10, 12, 14};
    unsigned repeat = kRepeat[distance];
    for (unsigned i = 0; i < repeat; i++) to[i] = from[i];
    for (to += repeat; to < end; to += 8) Copy8(to, to - repeat);
  }
}

const unsigned kMaxMatch = 258;
// The most bits a symbol takes: a literal/length code and its extra bits, then a distance code
// and its extra bits.
const unsigned kLengthSymbolBits = kMaxCodeBits + 5;
const unsigned kDistanceSymbolBits = kMaxCodeBits + 13;
// A refill leaves at least kWordBits - 8 bits in the buffer. On 64-bit machines that holds a
// whole match, and after a literal two more main-table literals and the next lookup. On 32-bit
// ones it holds a literal/length symbol; a match refills again before its distance code and
// before the distance's extra bits, three refills of at most three bytes, the last finding
// four. kFastInput bytes waiting keep every refill whole-word, and `Need` off the byte-wise
// reader.
const unsigned kRefilledBits = kWordBits - 8;
static_assert(kRefilledBits >= kLengthSymbolBits, "a refill holds a literal/length symbol");
static_assert(kWordBits == 32 || kRefilledBits >= kLengthSymbolBits + kDistanceSymbolBits,
              "one refill per match");
static_assert(kWordBits == 32 || kRefilledBits >= kMaxCodeBits + 3 * kLiteralBits,
              "one refill for three literals and the next lookup");
const unsigned kFastInput = kWordBytes + 8;

// The common case, without the edge checks: while enough input waits that every refill of a
// symbol finds a whole word, and the longest match ends before the window's end (not at it: a
// full window must be moved out at once), no code can run dry and no copy can pass the end or
// wrap its target. Only bytes already in the input are taken, so the archive is read no earlier
// than on the checked path, and no filler byte comes in. On 64-bit machines the next
// literal/length slot is looked up as soon as its bits are in, before the literals are stored
// or the match copied, so the load overlaps that work; a refill keeps the buffer's low bits
// and so the slot. On 32-bit ones a symbol leaves too few bits for that, and each refills and
// looks up at its start. Returns 0 at the end of block, 1 for an invalid code, -1 at an edge.
static HOT_PATH PROCESSOR_CLONES int DecodeFast(Registers& registers,
                                                const HuffmanEntry* lengths,
                                                const HuffmanEntry* distances,
                                                unsigned lengthBits, unsigned distanceBits) {
  Registers r = registers;   // a copy of its own the compiler can keep in registers
  const uintptr_t lengthMask = Mask(lengthBits), distanceMask = Mask(distanceBits);
  const unsigned limit = kWindowSize - kMaxMatch - kCopyOverrun;
  if (r.available < kFastInput || r.pos >= limit) return -1;
  // The input counted by its end rather than by what is left: one register and no count
  // kept in step at each refill.
  const unsigned char* end = r.in + r.available;
  HuffmanEntry slot = 0;
  if (kWordBits == 64) {
    RefillWord(r);
    slot = lengths[r.buffer & lengthMask];
  }
  int result = -1;
  do {
    if (kWordBits == 32) {
      RefillWord(r);
      slot = lengths[r.buffer & lengthMask];
    }
    if (slot & kSlotLink) slot = FollowLink(r, lengths, slot);
    uintptr_t held = r.buffer;
    Take(r, SlotBits(slot));
    if (slot & kSlotLiteral) {
      r.s->window[r.pos++] = static_cast<unsigned char>(SlotValue(slot));
      if (kWordBits == 64) {
        // Up to two more literals whose codes the main table holds whole.
        slot = lengths[r.buffer & lengthMask];
        for (int more = 0; more < 2 && (slot & kSlotLiteral); more++) {
          Take(r, SlotBits(slot));
          r.s->window[r.pos++] = static_cast<unsigned char>(SlotValue(slot));
          slot = lengths[r.buffer & lengthMask];
        }
        RefillWord(r);
      }
      continue;
    }
    if (slot & kSlotStop) {
      result = slot & kSlotInvalid ? kInflateBad : kInflateOk;
      break;
    }
    unsigned length = SymbolValue(held, slot);
    if (kWordBits == 32) RefillWord(r);
    slot = distances[r.buffer & distanceMask];
    if (slot & kSlotLink) slot = FollowLink(r, distances, slot);
    if (slot & kSlotStop) {
      result = kInflateBad;
      break;
    }
    unsigned distance;
    if (kWordBits == 64) {
      held = r.buffer;
      Take(r, SlotBits(slot));
      distance = SymbolValue(held, slot);
      RefillWord(r);
      slot = lengths[r.buffer & lengthMask];
    } else {
      Take(r, SlotCodeBits(slot));
      RefillWord(r);
      distance = SlotValue(slot) + Take(r, SlotBits(slot) - SlotCodeBits(slot));
    }
    unsigned from = (r.pos - distance) & (kWindowSize - 1);
    // The source may wrap to the window's start; the target does not.
    if (from + length + kCopyOverrun <= kWindowSize) {
      CopyMatchFast(r.s->window + r.pos, r.s->window + from, length, distance);
    } else {
      unsigned first = from + length <= kWindowSize ? length : kWindowSize - from;
      CopyMatch(r.s->window + r.pos, r.s->window + from, first);
      CopyMatch(r.s->window + r.pos + first, r.s->window, length - first);
    }
    r.pos += length;
  } while (static_cast<uint32_t>(end - r.in) >= kFastInput && r.pos < limit);
  r.available = static_cast<uint32_t>(end - r.in);
  registers = r;
  return result;
}

// One symbol with every check: a refill may meet the end of the input, and a match may cross
// the window's end, in which case it is copied in pieces with the window moved out in between.
// Returns as DecodeFast, -1 once the symbol is done.
static int DecodeOne(Registers& r, const HuffmanEntry* lengths, const HuffmanEntry* distances,
                     unsigned lengthBits, unsigned distanceBits) {
  HuffmanEntry slot = Decode(r, lengths, lengthBits);
  if (slot & kSlotInvalid) return kInflateBad;
  if (slot & kSlotLiteral) {
    r.s->window[r.pos++] = static_cast<unsigned char>(SlotValue(slot));
    return r.pos == kWindowSize && !WindowFull(r) ? kInflateBad : -1;
  }
  if (slot & kSlotStop) return kInflateOk;
  unsigned length = SlotValue(slot);
  slot = Decode(r, distances, distanceBits);
  if (slot & kSlotInvalid) return kInflateBad;
  unsigned distance = SlotValue(slot);
  unsigned from = (r.pos - distance) & (kWindowSize - 1);
  while (length > 0) {
    unsigned piece = kWindowSize - (from > r.pos ? from : r.pos);
    if (piece > length) piece = length;
    CopyMatch(r.s->window + r.pos, r.s->window + from, piece);
    length -= piece;
    r.pos += piece;
    from = (from + piece) & (kWindowSize - 1);
    if (r.pos == kWindowSize && !WindowFull(r)) return kInflateBad;
  }
  return -1;
}

// Literal/length and distance codes up to the end of block. A match may start before the
// stream's own output: it then copies the zeros the window starts with.
static int InflateCodes(InflateState* s, const HuffmanEntry* lengths,
                        const HuffmanEntry* distances, unsigned lengthBits, unsigned distanceBits) {
  Registers r;
  LoadRegisters(r, s);
  int result;
  do {
    result = DecodeFast(r, lengths, distances, lengthBits, distanceBits);
    if (result < 0) result = DecodeOne(r, lengths, distances, lengthBits, distanceBits);
  } while (result < 0);
  StoreRegisters(r);
  return result;
}

// Tables for both code sets of this block, in the block's table space. An empty literal/length
// set cannot even end the block.
static int DecodeWithLengths(InflateState* s, const unsigned char* lengths,
                             unsigned literalCount, unsigned distanceCount) {
  unsigned literalBits = kLiteralBits, distanceBits = kDistanceBits;
  int result = BuildHuffmanTable(lengths, literalCount, 257, kLengthBase, kLengthExtra,
                                 s->lengthSpace, &literalBits);
  if (result != 0) return result;
  if (literalBits == 0) return kInflateBad;
  result = BuildHuffmanTable(lengths + literalCount, distanceCount, 0, kDistanceBase,
                             kDistanceExtra, s->distanceSpace, &distanceBits);
  if (result != 0) return result;
  // An empty distance set is fine for a block of literals: a lone invalid slot stands in for
  // it, so that a length code then finds no distance, whatever the bits.
  return InflateCodes(s, s->lengthSpace, distanceBits != 0 ? s->distanceSpace : &kInvalidSlot,
                      literalBits, distanceBits);
}

// Stored block: byte-aligned, LEN and its complement NLEN. Bytes that the last code's lookahead
// already put into the bit buffer come first; the rest is copied straight from the input.
static int InflateStored(InflateState* s) {
  DropBits(s, s->bitCount & 7);
  unsigned length = GetBits(s, 16);
  if (GetBits(s, 16) != (~length & 0xFFFF)) return kInflateBad;
  for (; length > 0 && s->bitCount > 0; length--) {
    s->window[s->windowPos++] = static_cast<unsigned char>(GetBits(s, 8));
    if (s->windowPos == kWindowSize && !WindowFull(s)) return kInflateBad;
  }
  if (s->bitCount == 0) s->bitBuffer = 0;  // bits loaded ahead belong to bytes copied below
  ByteSource* input = &s->input;
  while (length > 0) {
    if (input->available == 0 && input->refill(input) == 0) return kInflateBad;
    unsigned piece = kWindowSize - s->windowPos;
    if (piece > length) piece = length;
    if (piece > input->available) piece = input->available;
    CopyBytes(s->window + s->windowPos, input->current, piece);
    input->current += piece;
    input->available -= piece;
    s->windowPos += piece;
    length -= piece;
    if (s->windowPos == kWindowSize && !WindowFull(s)) return kInflateBad;
  }
  return kInflateOk;
}

// Fixed codes: 288 literal/length codes (286 and 287 never valid) and 32 five-bit distance codes
// (30 and 31 never valid). Both sets are complete, so the tables build without fillers, and
// the same for every fixed block: they are built at the state's first one.
static void BuildFixedTables(InflateState* s) {
  unsigned char lengths[288 + 32];
  for (unsigned i = 0; i < 288 + 32; i++)
    lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : i < 288 ? 8 : 5;
  s->fixedLengthBits = kLiteralBits;
  s->fixedDistanceBits = kDistanceBits;
  BuildHuffmanTable(lengths, 288, 257, kLengthBase, kLengthExtra, s->fixedLengths,
                    &s->fixedLengthBits);
  BuildHuffmanTable(lengths + 288, 32, 0, kDistanceBase, kDistanceExtra, s->fixedDistances,
                    &s->fixedDistanceBits);
}

static int InflateFixed(InflateState* s) {
  if (s->fixedLengthBits == 0) BuildFixedTables(s);
  return InflateCodes(s, s->fixedLengths, s->fixedDistances, s->fixedLengthBits,
                      s->fixedDistanceBits);
}

// Dynamic codes: the code-length code lengths arrive in a permuted order, then the literal/
// length and distance lengths as one sequence, so a repeat may run from one into the other but
// not past the last.
static int ReadCodeLengths(InflateState* s, const HuffmanEntry* table, unsigned bits,
                           unsigned char* lengths, unsigned total) {
  unsigned count = 0, previous = 0;
  while (count < total) {
    NeedBits(s, bits);
    HuffmanEntry slot = table[s->bitBuffer & Mask(bits)];
    DropBits(s, SlotBits(slot));
    unsigned symbol = SlotValue(slot), repeat = 1;
    if (symbol < 16) {
      previous = symbol;
    } else if (symbol == 16) {
      repeat = 3 + GetBits(s, 2);
    } else {
      repeat = symbol == 17 ? 3 + GetBits(s, 3) : 11 + GetBits(s, 7);
      previous = 0;
    }
    if (count + repeat > total) return kInflateBad;
    while (repeat--) lengths[count++] = static_cast<unsigned char>(previous);
  }
  return InputOverrun(s) ? kInflateBad : kInflateOk;
}

static int InflateDynamic(InflateState* s) {
  unsigned literalCount = 257 + GetBits(s, 5);
  unsigned distanceCount = 1 + GetBits(s, 5);
  unsigned codeLengthCount = 4 + GetBits(s, 4);
  if (literalCount > kMaxLengthCodes || distanceCount > kMaxDistanceCodes) return kInflateBad;
  unsigned char lengths[kMaxLengthCodes + kMaxDistanceCodes] = {};
  for (unsigned i = 0; i < codeLengthCount; i++) lengths[kCodeLengthOrder[i]] = GetBits(s, 3);
  unsigned bits = kCodeLengthBits;
  int result = BuildHuffmanTable(lengths, 19, 19, nullptr, nullptr, s->lengthSpace, &bits);
  if (result != 0) return result;
  if (bits == 0) return kInflateBad;
  result = ReadCodeLengths(s, s->lengthSpace, bits, lengths, literalCount + distanceCount);
  if (result != 0) return result;
  return DecodeWithLengths(s, lengths, literalCount, distanceCount);
}

static int InflateBlock(InflateState* s, bool* final) {
  *final = GetBits(s, 1) != 0;
  unsigned type = GetBits(s, 2);
  if (InputOverrun(s)) return kInflateBad;
  if (type == 0) return InflateStored(s);
  if (type == 1) return InflateFixed(s);
  if (type == 2) return InflateDynamic(s);
  return kInflateBadBlock;
}

InflateResult Inflate(InflateState* s) {
  // A match may reach before the stream's start, into the window's last 32 KB: it finds zeros
  // there, never what an earlier stream (the message texts, the previous entry) left.
  __builtin_memset(s->window + kWindowSize - kMaxDistance, 0, kMaxDistance);
  s->windowPos = 0;
  s->bitBuffer = 0;
  s->bitCount = 0;
  s->pastEnd = 0;
  bool final;
  do {
    int result = InflateBlock(s, &final);
    if (result != kInflateOk) return InflateResult(result);
  } while (!final);
  // The last code may have been the first to use a filler bit.
  if (InputOverrun(s)) return kInflateBad;
  return FlushWindow(s, s->windowPos) ? kInflateOk : kInflateBad;
}
