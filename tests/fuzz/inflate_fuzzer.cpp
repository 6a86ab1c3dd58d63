// The Deflate decoder over arbitrary bytes, built with the decoder alone. Whatever they hold,
// Inflate must end with 0, 1 or 2 without a crash, a sanitizer report, a hang or a write past
// the output's limit. The first byte chooses the path: bit 0 hands the rest out through the
// refill in pieces of 1 to 2033 bytes (bits 1 to 7 choose the size) into a flush that checks
// what it is given, else decodes from memory into a block of exactly the limit's size (bits 1
// to 4 choose it), so that any write past it is caught. Pieces of one byte never leave room for
// the decoder's fast loop: the same input decoded so must give the same result and output.
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "decode/decode.h"

// A build for one word size says so, so that an option gone astray cannot quietly turn it into
// a second run of the host's word.
#ifdef FUZZ_WORD_BITS
static_assert(8 * sizeof(uintptr_t) == FUZZ_WORD_BITS, "the fuzzer has the word size it tests");
#endif

namespace {

InflateState* state;
const unsigned char* rest;   // what the refill has not handed out yet
size_t restSize;
unsigned pieceSize;
std::vector<unsigned char> piece;
uint32_t outputCrc;          // of everything handed out, and its length
size_t outputSize;

void PrepareOnce() {
  BuildCrcTable();
  state = static_cast<InflateState*>(calloc(1, sizeof(InflateState)));
}

void CheckResult(int result) {
  if (result < 0 || result > 2) {
    fprintf(stderr, "Inflate returned %d\n", result);
    abort();
  }
}

// Each piece is a copy of its own, in a block of exactly its size, so that a read past it is
// caught: refilling the same vector would keep the larger block of an earlier piece, and a
// read past the last, shorter piece would land in it unseen.
uint32_t RefillPiece(ByteSource* input) {
  size_t count = restSize < pieceSize ? restSize : pieceSize;
  piece = std::vector<unsigned char>(rest, rest + count);
  rest += count;
  restSize -= count;
  input->current = piece.data();
  input->available = static_cast<uint32_t>(count);
  return input->available;
}

// Output comes from the window, at most a whole window at a time.
bool CheckOutput(void* sink, const unsigned char* bytes, unsigned count) {
  if (sink != state || bytes != state->window || count > kInflateWindowSize) abort();
  outputCrc = CrcUpdate(outputCrc, bytes, count);   // reads every byte handed out
  outputSize += count;
  return true;
}

struct Decoded {
  int result;
  uint32_t crc;
  size_t size;
};

Decoded DecodeInPieces(const unsigned char* data, size_t size, unsigned pieceBytes) {
  rest = data;
  restSize = size;
  pieceSize = pieceBytes;
  state->input = {nullptr, 0, RefillPiece, nullptr};
  state->flush = CheckOutput;
  state->sink = state;
  outputCrc = 0xFFFFFFFF;
  outputSize = 0;
  int result = Inflate(state);
  CheckResult(result);
  return {result, outputCrc, outputSize};
}

void CompareWithByteWise(const unsigned char* data, size_t size, unsigned pieceBytes) {
  Decoded pieces = DecodeInPieces(data, size, pieceBytes);
  Decoded bytes = DecodeInPieces(data, size, 1);
  if (pieces.result != bytes.result || pieces.crc != bytes.crc || pieces.size != bytes.size) {
    fprintf(stderr, "pieces of %u: result %d, %zu bytes; one byte at a time: %d, %zu bytes\n",
            pieceBytes, pieces.result, pieces.size, bytes.result, bytes.size);
    abort();
  }
}

void DecodeToMemory(const unsigned char* data, size_t size, unsigned limit) {
  std::vector<unsigned char> block(limit);
  long laid = InflateToMemory(state, data, static_cast<unsigned>(size), block.data(), limit);
  if (laid < -1 || laid > static_cast<long>(limit)) {
    fprintf(stderr, "InflateToMemory returned %ld for a limit of %u\n", laid, limit);
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  if (state == nullptr) PrepareOnce();
  if (size == 0) return 0;
  unsigned choice = data[0];
  if (choice & 1) {
    CompareWithByteWise(data + 1, size - 1, 1 + ((choice >> 1) & 127) * 16);
  } else {
    DecodeToMemory(data + 1, size - 1, 1u << (4 + ((choice >> 1) & 15)));
  }
  return 0;
}
